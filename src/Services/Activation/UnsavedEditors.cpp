#include "UnsavedEditors.h"

#include "Shared/Components/EditorDoor.h"

#include <algorithm>
#include <utility>

UnsavedEditors& UnsavedEditors::shared() {
    // Never destroyed: an editor let go at the end of the process still leaves it.
    static auto* registry = new UnsavedEditors;
    return *registry;
}

UnsavedEditor* UnsavedEditors::add(QObject* owner, Kind kind, QWidget* window,
                                   std::function<void()> requestClose, bool unsaved) {
    auto* editor = new UnsavedEditor(*this, owner, kind, window, std::move(requestClose), unsaved);
    m_editors.append(editor);
    // Every sheet and task of the window opens through its door, which keeps the road.
    EditorDoor::install(window, [entry = QPointer<UnsavedEditor>(editor)]() -> EditorDoor::Hold {
        if (!entry)
            return {};
        return std::make_shared<const UnsavedEditor::CloseRoad>(entry->closeRoad());
    });
    Q_EMIT changed();
    return editor;
}

QList<UnsavedEditor*> UnsavedEditors::editors() const {
    QList<Editor*> ordered = m_editors;
    std::ranges::stable_sort(ordered, {}, [](const Editor* e) { return e->kind() != Kind::annotation; });
    return ordered;
}

QList<UnsavedEditor*> UnsavedEditors::toAsk() const {
    QList<Editor*> asked = editors();
    asked.removeIf([](const Editor* e) { return !e->needsAsking(); });
    return asked;
}

bool UnsavedEditors::hasUnsaved() const {
    return std::ranges::any_of(m_editors, &UnsavedEditor::isUnsaved);
}

void UnsavedEditors::remove(Editor* editor) {
    if (m_editors.removeAll(editor) > 0)
        Q_EMIT changed();
}

// The last copy of a road gone tells its editor, should it still be there.
struct UnsavedEditor::CloseRoad::Steps {
    QPointer<UnsavedEditor> editor;
    ~Steps() {
        if (editor)
            editor->roadEnded();
    }
};

UnsavedEditor::UnsavedEditor(UnsavedEditors& registry, QObject* owner, Kind kind, QWidget* window,
                             std::function<void()> requestClose, bool unsaved)
    : QObject(owner), m_registry(registry), m_kind(kind), m_window(window),
      m_requestClose(std::move(requestClose)), m_unsaved(unsaved) {}

UnsavedEditor::~UnsavedEditor() {
    m_registry.remove(this);
}

bool UnsavedEditor::needsAsking() const {
    return m_unsaved || (m_busy && m_kind == Kind::video);
}

void UnsavedEditor::requestClose() {
    if (m_closed)
        return;
    m_closing = true;
    // Held while the editor starts its road: a road that takes no step of its own ends here.
    const CloseRoad road = closeRoad();
    if (m_requestClose)
        m_requestClose();
}

UnsavedEditor::CloseRoad UnsavedEditor::closeRoad() {
    std::shared_ptr<CloseRoad::Steps> steps = m_road.lock();
    if (!steps) {
        steps = std::make_shared<CloseRoad::Steps>();
        steps->editor = this;
        m_road = steps;
    }
    return CloseRoad(std::move(steps));
}

void UnsavedEditor::setUnsaved(bool unsaved) {
    if (unsaved == m_unsaved)
        return;
    m_unsaved = unsaved;
    Q_EMIT unsavedChanged(unsaved);
    if (!m_closed)
        Q_EMIT m_registry.changed();
}

void UnsavedEditor::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (!m_closed)
        Q_EMIT m_registry.changed();
}

void UnsavedEditor::setClosed() {
    if (m_closed)
        return;
    m_closed = true;
    m_closing = false;
    m_registry.remove(this);
    Q_EMIT closed();
}

void UnsavedEditor::setCloseWaitsForTask(Task task) {
    if (m_closing && !m_closed)
        Q_EMIT waitsForTask(task);
}

void UnsavedEditor::roadEnded() {
    if (!m_closing || m_lookPending)
        return;
    m_lookPending = true;
    // After the turn: the step that ended may have started the next one in it.
    QMetaObject::invokeMethod(this, &UnsavedEditor::look, Qt::QueuedConnection);
}

void UnsavedEditor::look() {
    m_lookPending = false;
    if (!m_closing || m_closed || !m_road.expired())
        return;
    m_closing = false;
    Q_EMIT answered();
}
