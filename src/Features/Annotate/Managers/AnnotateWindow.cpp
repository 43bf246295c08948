/*
 * Runs the top-level window of one editor and decides which input the editor takes before its
 * child widgets see it. An event filter on the whole application passes keys to handleKeyEvent and
 * wheel or pinch events to handlePointerGesture, which act on the state or emit a signal of the
 * router. Closing takes two steps: closeEvent refuses and asks onCloseRequest until closeWindow
 * has set m_isClosing. State and router are held as QPointers and can be null, so handlers check
 * them. syncLevel recomputes the stacking from the activation, the resting flag and any open
 * question.
 */
#include "AnnotateWindow.h"

#include "AnnotateWindowEventRouter.h"
#include "AnnotateWindowKeys.h"
#include "Features/Annotate/Components/AnnotateCanvasView.h"
#include "Features/Annotate/Components/AnnotateTextEditOverlay.h"
#include "Features/Annotate/State/AnnotateState.h"
#include "Platform/WindowSystem/QuestionStacking.h"
#include "Platform/WindowSystem/WindowCascade.h"
#include "Platform/WindowSystem/WindowHiding.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Appearance/ThemeManager.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>

AnnotateWindow::AnnotateWindow(const QRect& contentRect, QWidget* parent)
    : QWidget(parent, Qt::Window), m_shortcuts(&AnnotateShortcutManager::shared()) {
    // Closing only hides the window; its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The same rectangle caps the minimum size set next: one of 700x900 turns the 800x600 minimum
    // into 700x600.
    setGeometry(contentRect);
    // A screen smaller than the minimum keeps the window on it.
    setMinimumSize(minimumEditorSize.boundedTo(contentRect.size()));
    applyTheme();
    // A filter on the application sees the events of every object on its thread, other editors
    // included, so eventFilter tests the window before it acts.
    qApp->installEventFilter(this);
}

AnnotateWindow::~AnnotateWindow() {
    qApp->removeEventFilter(this);
}

QRect AnnotateWindow::defaultContentRect() {
    return WindowCascade::centredInside(defaultSize, WindowCascade::availableAreaUnderPointer());
}

void AnnotateWindow::applyTheme() {
    // Read once, at creation.
    const AppearanceMode mode = ThemeManager::shared().preferredAppearance();
    // System mode leaves the inherited palette alone; the other modes replace just the Window
    // colour.
    if (mode == AppearanceMode::system)
        return;
    QPalette p = palette();
    p.setColor(QPalette::Window, WindowSurfacePalette::backgroundColor(mode, p));
    setPalette(p);
    setAutoFillBackground(true);
}

bool AnnotateWindow::belongsToThisWindow(QObject* object) const {
    // Events also pass through objects that are not widgets, such as the native QWindow; the cast
    // fails for them and they go on untouched.
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && widget->window() == this;
}

bool AnnotateWindow::isTextInputActive() const {
    // Climbs from the focus widget, because the focus can sit on an inner child of a spin box or
    // an editor. A focus in another window ends the loop at once.
    for (QWidget* w = QApplication::focusWidget(); w && w->window() == this; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<AnnotateTextEditOverlay*>(w))
            return true;
    }
    return false;
}

bool AnnotateWindow::eventFilter(QObject* watched, QEvent* event) {
    // Pointer events branch off before the key checks and have their own test for repeated
    // deliveries.
    if (event->type() == QEvent::Wheel || event->type() == QEvent::NativeGesture)
        return belongsToThisWindow(watched) && handlePointerGesture(watched, event);
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress &&
        event->type() != QEvent::KeyRelease)
        return false;
    if (!belongsToThisWindow(watched))
        return false;
    if (m_inputLocked)
        return true;
    // A key travels from the focus widget up its parents; only its first delivery counts.
    auto* key = static_cast<QKeyEvent*>(event);
    const QWidget* focus = QApplication::focusWidget();
    // With the focus inside this window, the delivery to the focus widget is the one that counts.
    // Without it, the event's address, timestamp and type tell a repeat.
    if (focus && focus->window() == this) {
        if (watched != focus)
            return false;
    } else if (key == m_lastKeyEvent && key->timestamp() == m_lastKeyTimestamp &&
               key->type() == m_lastKeyType) {
        // The same event on its way to a parent. The address alone would not do, since a later
        // event can lie at the same place in memory.
        return false;
    }
    m_lastKeyEvent = key;
    m_lastKeyTimestamp = key->timestamp();
    m_lastKeyType = key->type();
    return handleKeyEvent(key);
}

bool AnnotateWindow::handleKeyEvent(QKeyEvent* event) {
    const auto key = KeyEvent::fromQt(*event, ModifierDomain::application);
    if (!key)
        return false;
    const bool textInput = isTextInputActive();

    if (event->type() == QEvent::ShortcutOverride) {
        // Claims the keys the table takes, so no shortcut of a child sees them first.
        AnnotateWindowKeyContext context{
            textInput, m_state && m_state->textEditing().editingTextAnnotationId().has_value(),
            m_state && m_state->isCropInteractionActive(), m_state != nullptr};
        // Accepting a ShortcutOverride makes Qt send the key on as an ordinary KeyPress instead of
        // firing a shortcut. The action itself runs at that KeyPress, so nothing is carried out
        // here.
        if (AnnotateWindowKeys::keyEquivalentAction(*key, context, *m_shortcuts)) {
            event->accept();
            return true;
        }
        return false;
    }

    // Stands before the test for KeyPress because handleSpace needs the release too. The keypad
    // flag is masked out; any other modifier leaves the key to the table.
    if (event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::KeypadModifier))
        return handleSpace(event);
    if (event->type() != QEvent::KeyPress)
        return false;

    if (event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (textInput)
            return false;
        // During a crop, Escape ends the crop only; onEscape, which can close the editor, is not
        // asked for the same press.
        if (m_state && m_state->isCropInteractionActive()) {
            m_state->cancelCrop();
            return true;
        }
        return onEscape && onEscape();
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Return is taken only to confirm a crop outside a text input; otherwise it stays with the
        // focused widget.
        if (textInput || !m_state || !m_state->isCropInteractionActive())
            return false;
        m_state->applyCrop();
        m_state->restoreContextAfterCropInteraction();
        return true;
    }

    AnnotateWindowKeyContext context{textInput,
                                     m_state && m_state->textEditing().editingTextAnnotationId().has_value(),
                                     m_state && m_state->isCropInteractionActive(), m_state != nullptr};
    // Uses the same table and the same kind of context as the ShortcutOverride branch, so the keys
    // claimed there are the ones acted on here.
    const auto action = AnnotateWindowKeys::keyEquivalentAction(*key, context, *m_shortcuts);
    if (!action)
        return false;
    using A = AnnotateWindowKeyAction;
    AnnotateWindowEventRouter* r = m_router;
    switch (*action) {
    case A::undo:
        if (m_state)
            m_state->history().undo();
        break;
    case A::redo:
        if (m_state)
            m_state->history().redo();
        break;
    case A::confirmCrop:
        m_state->applyCrop();
        m_state->restoreContextAfterCropInteraction();
        break;
    case A::save:
        if (r)
            Q_EMIT r->annotateSave();
        break;
    case A::saveAs:
        if (r)
            Q_EMIT r->annotateSaveAs();
        break;
    case A::toggleSidebar:
        m_state->viewport().toggleSidebarVisibility();
        break;
    case A::copyAndClose:
        if (r)
            Q_EMIT r->annotateCopyAndClose();
        break;
    case A::togglePin:
        if (r)
            Q_EMIT r->annotateTogglePin();
        break;
    case A::cloudUpload:
        if (r)
            Q_EMIT r->annotateCloudUpload();
        break;
    case A::autoRedactSensitiveData:
        if (r)
            Q_EMIT r->annotateAutoRedactSensitiveData();
        break;
    case A::copyObjects:
        if (m_state)
            m_state->copySelectedAnnotations();
        break;
    case A::pasteObjects:
        // Copied annotations come first; the router is asked to paste an image only when there is
        // no state or the clipboard gave no annotations.
        if ((!m_state || !m_state->pasteAnnotationsFromClipboard()) && r)
            Q_EMIT r->annotatePasteImage();
        break;
    case A::duplicateObjects:
        if (m_state)
            m_state->duplicateSelectedAnnotations();
        break;
    case A::pasteImage:
        if (r)
            Q_EMIT r->annotatePasteImage();
        break;
    case A::zoomIn:
        if (r)
            Q_EMIT r->annotateZoomIn();
        break;
    case A::zoomOut:
        if (r)
            Q_EMIT r->annotateZoomOut();
        break;
    case A::zoomReset:
        if (r)
            Q_EMIT r->annotateZoomReset();
        break;
    }
    // A mapped key is consumed even when its action found no router, so no child reacts to it
    // instead.
    return true;
}

bool AnnotateWindow::handlePointerGesture(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The canvas zooms and pans by itself; elsewhere in the window the requests go through the router.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<AnnotateCanvasView*>(w))
            return false;
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Only the pinch is taken; other native gestures, and a pinch without a router, go on to
        // the widget.
        if (gesture->gestureType() != Qt::ZoomNativeGesture || !m_router)
            return false;
        if (!m_inputLocked)
            Q_EMIT m_router->annotateMagnifyZoom(gesture->value());
        return true;
    }
    auto* wheel = static_cast<QWheelEvent*>(event);
    // One wheel event travels from the widget under the pointer up its parents; that widget decides.
    const WheelStamp stamp{wheel->timestamp(), wheel->globalPosition(), wheel->angleDelta(),
                           wheel->pixelDelta()};
    // An empty m_lastWheel equals no stamp, so the first wheel event always passes.
    if (m_lastWheel == stamp)
        return false;
    // Recorded before the decision, so a refused event is not judged again at a parent. There the
    // walk in shouldPanForScroll would start above the scroll area and turn its scrolling into a
    // pan.
    m_lastWheel = stamp;
    if (!m_router)
        return false;
    // Swallowed rather than passed on, so scroll areas stand still too while the input is locked.
    if (m_inputLocked)
        return true;
    if (wheel->modifiers() & Qt::ControlModifier) {
        const auto delta = AnnotateCanvasView::wheelZoomDelta(*wheel);
        if (!delta)
            return false;
        Q_EMIT m_router->annotateScrollZoom(*delta);
        return true;
    }
    if (!shouldPanForScroll(widget, *wheel))
        return false;
    const QPointF delta = AnnotateCanvasView::wheelPanDelta(*wheel);
    Q_EMIT m_router->annotatePanScroll(delta.x(), delta.y());
    return true;
}

bool AnnotateWindow::shouldPanForScroll(const QWidget* under, const QWheelEvent& wheel) const {
    if (isTextInputActive() || !m_state || !m_state->viewport().canPanInteractively())
        return false;
    // Scrolling over the sidebar or another scroll view reaches that view.
    for (const QWidget* w = under; w && w != this; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QScrollBar*>(w))
            return false;
    // An event without movement, such as one that only marks the phase of a scroll, asks for no
    // pan.
    return !wheel.angleDelta().isNull() || !wheel.pixelDelta().isNull();
}

bool AnnotateWindow::handleSpace(QKeyEvent* event) {
    if (isTextInputActive())
        return false;
    if (event->type() == QEvent::KeyPress) {
        // Consumed even when there is nothing to pan, so Space does not press a button that
        // happens to hold the focus.
        if (event->isAutoRepeat() || !m_state || !m_state->viewport().canPanInteractively())
            return true;
        m_isSpaceHeld = true;
        setCursor(Qt::OpenHandCursor);
        if (m_router)
            Q_EMIT m_router->annotateSpaceDown();
        return true;
    }
    // A held key can repeat as pairs of release and press; ignoring the repeated releases keeps
    // the hand until the real one.
    if (event->isAutoRepeat())
        return true;
    // Only a press that started a pan is ended, so annotateSpaceUp does not go out for a Space
    // that was refused.
    if (m_isSpaceHeld) {
        m_isSpaceHeld = false;
        unsetCursor();
        if (m_router)
            Q_EMIT m_router->annotateSpaceUp();
    }
    return true;
}

void AnnotateWindow::closeWindow() {
    // The key's release may never reach a closed window, so the held state and the cursor are put
    // back here.
    if (m_isSpaceHeld) {
        m_isSpaceHeld = false;
        unsetCursor();
    }
    // Set before close(), which runs closeEvent at once and reads this flag.
    m_isClosing = true;
    // Asked from inside the window manager's close request: that request becomes this close (Qt
    // ignores a nested close()).
    if (m_inCloseRequest)
        return;
    close();
}

void AnnotateWindow::closeEvent(QCloseEvent* event) {
    if (m_isClosing) {
        event->accept();
        if (onClosed)
            onClosed();
        return;
    }
    // The window manager's close button: the controller decides.
    event->ignore();
    m_inCloseRequest = true;
    if (onCloseRequest)
        onCloseRequest();
    m_inCloseRequest = false;
    // True when the request led straight to closeWindow(), as with no unsaved changes. A question
    // leaves it false: the event stays ignored and the window open until a later closeWindow().
    if (m_isClosing) {
        event->accept();
        if (onClosed)
            onClosed();
    }
}

void AnnotateWindow::changeEvent(QEvent* event) {
    // The active editor sits above the other windows of the desktop while it is in use. Not the
    // focus the manager gives it as a capture shows it back: the capture puts the stacking back.
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow() && !WindowHiding::isComingBack(this))
            raise();
        syncLevel();
    }
    QWidget::changeEvent(event);
}

void AnnotateWindow::setRestingAbove(bool above) {
    m_restingAbove = above;
    syncLevel();
}

void AnnotateWindow::syncLevel() {
    // The resting level applies once the window is no longer the active one.
    if (!isVisible())
        return;
    // A question of ours keeps it above our other windows while it is open.
    const bool above = (m_restingAbove && !isActiveWindow()) || QuestionStacking::holdsQuestion(this);
    // Compared with the present level so that an unchanged one sends no request. A pinned window
    // is kept above while inactive, and while active only if it holds an open question.
    if (WindowSystem::isKeptAbove(this) != above)
        WindowSystem::setKeptAbove(this, above);
}
