#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

class UnsavedEditors;

enum class UnsavedEditorKind { annotation, video };

// One editor as the registry knows it: made by `add`, told by the editor, gone with the editor
// (a child of its controller).
class UnsavedEditor : public QObject {
    Q_OBJECT
public:
    // The editor's close road still going on: every step of it still to come (a sheet's answer, a
    // save panel's result, a task's end) keeps a copy, and the last copy gone says the road is
    // over. Copyable; main thread.
    class CloseRoad {
    public:
        CloseRoad() = default;

        // `step` keeping the road until it has run: the steps it starts take their own copies.
        // Run once or dropped, it keeps nothing more, however long its holder keeps it.
        template <typename Step> auto keeping(Step step) const {
            return [road = *this, step = std::move(step)](auto&&... args) mutable {
                const CloseRoad kept = std::exchange(road, {});
                step(std::forward<decltype(args)>(args)...);
            };
        }

    private:
        friend class UnsavedEditor;
        struct Steps;
        explicit CloseRoad(std::shared_ptr<Steps> steps) : m_steps(std::move(steps)) {}
        std::shared_ptr<Steps> m_steps;
    };

    ~UnsavedEditor() override;

    using Kind = UnsavedEditorKind;
    Kind kind() const { return m_kind; }
    // The editor's controller.
    QObject* owner() const { return parent(); }
    QWidget* window() const { return m_window; }
    bool isUnsaved() const { return m_unsaved; }
    // A save or an upload of its runs.
    bool isBusy() const { return m_busy; }
    bool isClosed() const { return m_closed; }
    // Closing it would lose something: its edits, or a video save that asks before it stops
    // (an annotation editor's upload closes the window itself once it has ended).
    bool needsAsking() const;

    // Asks the editor to close through its own road (its question, a save, the stop-export
    // question). `closed` or `answered` follows.
    void requestClose();
    // The road its questions and tasks go on: the one going on, or a new one. Taken for each of
    // its sheets and tasks by the door of its window (EditorDoor), whoever started them (a close
    // asked while a sheet of the window's own is up, or while a save runs, is answered once that
    // is over).
    CloseRoad closeRoad();

    // What the editor tells.
    void setUnsaved(bool unsaved);
    void setBusy(bool busy);
    void setClosed();
    // What a close can wait for.
    enum class Task { save, upload };
    // The close asked of it waits for a task of its to end (the person chose to let an export
    // finish, or an upload closes the window once it has gone through): `waitsForTask` follows
    // while a close is asked.
    void setCloseWaitsForTask(Task task);

Q_SIGNALS:
    // Its edits became unsaved, or were saved or dropped.
    void unsavedChanged(bool unsaved);
    void closed();
    // A close asked of it is over and the window stays open: the person chose Cancel, left a
    // save unfinished, or saved a copy. Once the last step of its road has gone, after the turn
    // in which it went: one sheet followed by the next, or a save started from an answer, is no
    // answer.
    void answered();
    // The close asked of it goes on once a task of its has ended.
    void waitsForTask(UnsavedEditor::Task task);

private:
    friend class UnsavedEditors;
    UnsavedEditor(UnsavedEditors& registry, QObject* owner, Kind kind, QWidget* window,
                  std::function<void()> requestClose, bool unsaved);
    void roadEnded();
    void look();

    UnsavedEditors& m_registry;
    Kind m_kind;
    QPointer<QWidget> m_window;
    std::function<void()> m_requestClose;
    bool m_unsaved = false;
    bool m_busy = false;
    bool m_closed = false;
    // The road going on, held by its steps alone.
    std::weak_ptr<CloseRoad::Steps> m_road;
    // A close was asked and has not been answered or closed yet.
    bool m_closing = false;
    bool m_lookPending = false;
};

// The one place that knows which editor windows hold what the end of the process would lose:
// edits not saved, or a save still running. Each editor tells it, as it happens: its edits became
// unsaved or were saved, a save of its started or ended, its window closed, and a close asked of it
// was answered with the window kept open. The quit, a session manager's save and the drafts read
// it; nobody looks at the editors in turn to find out. Main thread.
class UnsavedEditors : public QObject {
    Q_OBJECT
public:
    using Kind = UnsavedEditorKind;
    using Editor = UnsavedEditor;

    UnsavedEditors() = default;
    static UnsavedEditors& shared();

    // Registers the editor of `owner` (its controller) with its window and its close road; the
    // entry goes with `owner`. `unsaved`: as it stands now.
    Editor* add(QObject* owner, Kind kind, QWidget* window, std::function<void()> requestClose,
                bool unsaved = false);

    // The open editors, the annotation editors first, each kind in the order it opened.
    QList<Editor*> editors() const;
    // Those whose close would lose something, in the same order: what a person's quit asks.
    QList<Editor*> toAsk() const;
    bool hasUnsaved() const;

Q_SIGNALS:
    // An editor came or went, or its edits or its save changed.
    void changed();

private:
    friend class UnsavedEditor;
    void remove(Editor* editor);

    QList<Editor*> m_editors;
};
