/*
 * Edits text in place on the canvas and hands the keys and focus changes that end or undo an edit
 * to callbacks set by the owner. A key press is mapped to an action once as a shortcut override,
 * to claim it, and again as the key press that runs the callback. Focus is requested through short
 * timers until the view has it, and input method updates are gathered into one queued call.
 */
#include "Features/Annotate/Components/UndoIsolatedTextView.h"

#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/ModifierDomain.h"
#include "Platform/Keyboard/VirtualKey.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QTimer>

UndoIsolatedTextView::UndoIsolatedTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setBackgroundVisible(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab is typed as text instead of moving focus, which would commit the edit through
    // focusOutEvent.
    setTabChangesFocus(false);
    document()->setDocumentMargin(0);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
            &UndoIsolatedTextView::refreshInputMethodPlacement);
    connect(this, &QPlainTextEdit::textChanged, this, &UndoIsolatedTextView::refreshInputMethodPlacement);
}

// The modifiers must match exactly for undo, redo and commit, so Command-Option-Z is not an undo.
// Escape cancels whatever modifiers are held.
UndoIsolatedTextView::KeyAction UndoIsolatedTextView::actionFor(const QKeyEvent& event) {
    const auto key = KeyEvent::fromQt(event, ModifierDomain::application);
    if (!key || key->type != KeyEvent::Type::keyDown)
        return KeyAction::none;
    // The function flag that arrows and navigation keys carry plays no part here.
    const std::uint64_t flags = key->modifierFlags & EventFlags::shortcutRelevant & ~EventFlags::function;
    if (key->keyCode == VirtualKey::z && flags == EventFlags::command)
        return KeyAction::undo;
    if (key->keyCode == VirtualKey::z && flags == (EventFlags::command | EventFlags::shift))
        return KeyAction::redo;
    if ((key->keyCode == VirtualKey::returnKey || key->keyCode == VirtualKey::keypadEnter) &&
        flags == EventFlags::command)
        return KeyAction::commit;
    if (key->keyCode == VirtualKey::escape)
        return KeyAction::cancel;
    return KeyAction::none;
}

bool UndoIsolatedTextView::event(QEvent* event) {
    // These keys belong to the text view even where the window has a shortcut for them.
    if (event->type() == QEvent::ShortcutOverride &&
        actionFor(*static_cast<QKeyEvent*>(event)) != KeyAction::none) {
        // Accepting the override makes Qt deliver the key as an ordinary press to this view
        // instead of triggering a shortcut.
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void UndoIsolatedTextView::keyPressEvent(QKeyEvent* event) {
    const KeyAction action = actionFor(*event);
    const std::function<void()>* callback = nullptr;
    switch (action) {
    case KeyAction::undo:
        callback = &onUndo;
        break;
    case KeyAction::redo:
        callback = &onRedo;
        break;
    case KeyAction::commit:
        callback = &onCommit;
        break;
    case KeyAction::cancel:
        callback = &onCancel;
        break;
    case KeyAction::none:
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Consumed even without a callback. A copy: the callback may replace or drop this view.
    event->accept();
    if (const auto run = *callback)
        run();
}

void UndoIsolatedTextView::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // Another window or a popup coming forward leaves the edit open; focus moving on ends it.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Copied for the same reason as in keyPressEvent: committing may destroy the view that holds
    // the callback.
    if (const auto commit = onCommit)
        commit();
}

void UndoIsolatedTextView::showEvent(QShowEvent* event) {
    QPlainTextEdit::showEvent(event);
    // A request made while the view was hidden can run out of attempts, but the wish stays set, so
    // showing the view starts a new series.
    if (m_wantsInitialFocus)
        focusWhenReady(0);
}

void UndoIsolatedTextView::requestInitialFocus() {
    m_wantsInitialFocus = true;
    focusWhenReady(0);
}

void UndoIsolatedTextView::focusWhenReady(int attempt) {
    // Attempt 0 runs on the next turn of the event loop and attempts 1 to 8 follow 10 ms apart.
    // With this view as the timer's context, a pending attempt is dropped when the view is
    // destroyed.
    QTimer::singleShot(attempt == 0 ? 0 : 10, this, [this, attempt] {
        // A request and a show can each start a series; the first to succeed clears the flag and
        // the other stops here.
        if (!m_wantsInitialFocus)
            return;
        if (isVisible()) {
            // A widget in an inactive window does not get the keyboard focus, so the window is
            // activated first and hasFocus is checked afterwards.
            if (QWidget* w = window(); !w->isActiveWindow())
                w->activateWindow();
            setFocus(Qt::OtherFocusReason);
            if (hasFocus()) {
                QTextCursor cursor = textCursor();
                cursor.movePosition(QTextCursor::End);
                setTextCursor(cursor);
                m_wantsInitialFocus = false;
                return;
            }
        }
        if (attempt <= 7)
            focusWhenReady(attempt + 1);
    });
}

void UndoIsolatedTextView::refreshInputMethodPlacement() {
    // One keystroke can change both the text and the caret; the second signal finds the flag set
    // and adds no further call.
    if (m_hasPendingInputMethodPlacementRefresh)
        return;
    m_hasPendingInputMethodPlacementRefresh = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update, so a change that the update itself causes can queue
            // another refresh.
            m_hasPendingInputMethodPlacementRefresh = false;
            if (hasFocus())
                QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
        },
        Qt::QueuedConnection);
}
