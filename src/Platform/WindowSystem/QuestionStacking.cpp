#include "QuestionStacking.h"

#include "WindowHiding.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWindow>

namespace {

struct OpenQuestion {
    QPointer<QDialog> dialog;
    QPointer<QWidget> owner; // the top-level window it belongs to; null for one of its own
    bool ownerWasAbove = false;
};

QList<OpenQuestion>& openQuestions() {
    static QList<OpenQuestion> questions;
    return questions;
}

bool isQuestion(const QObject* object) {
    const auto* dialog = qobject_cast<const QDialog*>(object);
    return dialog && dialog->isWindow() && dialog->windowModality() != Qt::NonModal;
}

QWidget* ownerOf(const QDialog* dialog) {
    QWidget* parent = dialog->parentWidget();
    return parent ? parent->window() : nullptr;
}

bool ownerHoldsAnother(const QWidget* owner, const QDialog* except) {
    for (const OpenQuestion& q : openQuestions())
        if (q.owner == owner && q.dialog && q.dialog != except)
            return true;
    return false;
}

// Our override-redirect windows that keep themselves above everything (a recording's bar and
// result, a scrolling capture's chrome), shown now: no window manager puts a question above them.
QList<QWidget*> unmanagedWindows() {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint) &&
            type != Qt::Popup && type != Qt::ToolTip && !isQuestion(w))
            found.append(w);
    }
    return found;
}

// The unmanaged windows taken off the screen for the open questions, to come back on top once the
// last one goes. Never destroyed: nothing is left to bring back at the process's end.
WindowHiding::Hold& hidden() {
    static auto* hold = new WindowHiding::Hold(WindowHiding::Reason::question);
    return *hold;
}

// Native windows whose map hides the unmanaged windows again: a question or an unmanaged window
// shown while questions are open.
QList<QPointer<QWindow>>& awaitingMap() {
    static QList<QPointer<QWindow>> windows;
    return windows;
}

void hideUnmanagedWhileAsking() {
    bool shown = false;
    for (const OpenQuestion& q : openQuestions())
        shown = shown || (q.dialog && q.dialog->isVisible());
    if (!shown)
        return;
    // Off the screen, not stacked under the questions' frames: metacity puts override-redirect
    // windows back over every frame at its next restack.
    hidden().hide(unmanagedWindows());
}

void bringBackHidden() {
    hidden().release();
}

// A question the window manager has framed goes on top of the windows kept above, its window
// under it, once the manager has put each among them: icewm maps a transient question in its
// window's old layer, under the window it asks about when that is kept above.
void raiseOnceMapped(const QWindow* handle) {
    for (const OpenQuestion& q : openQuestions())
        if (q.dialog && q.dialog->windowHandle() == handle) {
            if (q.owner && q.owner->isVisible())
                WindowSystem::raiseOnceKeptAbove(q.owner);
            WindowSystem::raiseOnceKeptAbove(q.dialog);
        }
}

void awaitMap(QWidget* window) {
    QWindow* handle = window->windowHandle();
    awaitingMap().removeAll(nullptr);
    if (!handle || awaitingMap().contains(handle))
        return;
    awaitingMap().append(handle);
    // In the map's own turn: before the question first paints and the manager's next restack.
    WindowSystem::whenMapped(
        handle,
        [handle = QPointer<QWindow>(handle)] {
            awaitingMap().removeAll(handle);
            hideUnmanagedWhileAsking();
            raiseOnceMapped(handle);
        },
        nullptr, WindowSystem::MapTurn::inItsExposure);
}

void forgetGone() {
    openQuestions().removeIf([](const OpenQuestion& q) { return !q.dialog || !q.dialog->isVisible(); });
}

void opened(QDialog* dialog) {
    for (const OpenQuestion& q : openQuestions())
        if (q.dialog == dialog)
            return;
    QWidget* owner = ownerOf(dialog);
    // The window's own level, as it was before its first open question.
    bool ownerWasAbove = owner && WindowSystem::isKeptAbove(owner);
    for (const OpenQuestion& q : openQuestions())
        if (owner && q.owner == owner)
            ownerWasAbove = q.ownerWasAbove;
    openQuestions().append({dialog, owner, ownerWasAbove});
    // The question maps into the level it is given here (its show event comes before the map), on
    // top of that level, its window raised with it.
    WindowSystem::setKeptAbove(dialog, true);
    if (owner && owner->isVisible()) {
        WindowSystem::setKeptAbove(owner, true);
        WindowSystem::raiseOnceKeptAbove(owner);
    }
    // Our unmanaged windows stay above whatever the window manager stacks: they leave the screen
    // once the question is mapped, framed and all.
    awaitMap(dialog);
}

void closed(QDialog* dialog) {
    QPointer<QWidget> owner;
    bool ownerWasAbove = false;
    for (const OpenQuestion& q : openQuestions())
        if (q.dialog == dialog) {
            owner = q.owner;
            ownerWasAbove = q.ownerWasAbove;
        }
    openQuestions().removeIf([dialog](const OpenQuestion& q) { return q.dialog == dialog || !q.dialog; });
    if (owner && !ownerHoldsAnother(owner, dialog) && !ownerWasAbove)
        WindowSystem::setKeptAbove(owner, false);
    forgetGone();
    if (openQuestions().isEmpty())
        bringBackHidden();
}

} // namespace

void QuestionStacking::install() {
    static QuestionStacking* stacking = nullptr;
    if (stacking || !qApp)
        return;
    stacking = new QuestionStacking;
    stacking->setParent(qApp);
    qApp->installEventFilter(stacking);
}

bool QuestionStacking::holdsQuestion(const QWidget* window) {
    return window && ownerHoldsAnother(window, nullptr);
}

void QuestionStacking::raiseOpenQuestions() {
    forgetGone();
    for (const OpenQuestion& q : openQuestions()) {
        if (q.owner && q.owner->isVisible())
            q.owner->raise();
        q.dialog->raise();
        q.dialog->activateWindow();
        WindowSystem::requestActivation(q.dialog);
    }
    hideUnmanagedWhileAsking();
}

bool QuestionStacking::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        // An unmanaged window shown over an open question leaves the screen again once mapped.
        if (auto* w = qobject_cast<QWidget*>(watched);
            w && w->isWindow() && !openQuestions().isEmpty() && unmanagedWindows().contains(w))
            awaitMap(w);
        break;
    case QEvent::WindowActivate:
        // The window manager raised a question it activates: our unmanaged windows may lie over it.
        if (isQuestion(watched))
            hideUnmanagedWhileAsking();
        break;
    default:
        break;
    }
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && isQuestion(watched)) {
        auto* dialog = static_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show)
            opened(dialog);
        else
            closed(dialog);
    }
    return QObject::eventFilter(watched, event);
}
