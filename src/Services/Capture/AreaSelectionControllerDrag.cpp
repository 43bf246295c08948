// The manual drag across displays, and the freezing or live selection of the displays it reaches.

#include "AreaSelectionController.h"

#include "AreaSelectionControllerDetail.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

using namespace AreaSelectionControllerDetail;

// Tracks one rectangle across several displays in global points, from press to release. A set
// m_manualSelectionStartPoint marks a drag as running: beginning sets it, updates move the points,
// and ending turns them into a target for completeSelection or drops them. As the drag reaches
// displays, those without a backdrop are switched to live selection, while a display pressed
// before a drag may be asked for through the activation handler. The window callbacks at the end
// route pointer, key and scroll events into the drag or to the overlay under the pointer.
void AreaSelectionController::beginManualSelection(QPointF point, AreaSelectionWindow* from) {
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow)
        return;
    // A press on a display that cannot be selected on yet starts no drag. It asks for that
    // display's activation instead, and the user has to press again.
    const auto id = from->displayID();
    if (!id || !selectionEnabled(*id)) {
        requestDisplayActivationIfNeeded(from);
        return;
    }
    m_manualSelectionStartPoint = point;
    m_manualSelectionCurrentPoint = point;
    m_manualSelectionSourceWindow = from;
    m_activeWindow = from;
    // Anchors left from an earlier drag would make the first sample move the rectangle instead of
    // stretching it.
    m_manualSelectionMoveAnchors.reset();
    // The settled flag holds for one drag only. Cleared here, it lets the next call look at the
    // display the press landed on.
    m_manualSelectionDisplayActivationSettled = false;
    requestDisplayActivationForManualSelection();
    renderManualSelectionIfNeeded();
}

void AreaSelectionController::updateManualSelection(QPointF point) {
    if (!m_manualSelectionStartPoint)
        return;
    // A sample that changes nothing stops here and costs no rendering or cursor work.
    if (!applyManualSelectionPointerSample(point))
        return;
    requestDisplayActivationForManualSelection();
    renderManualSelectionIfNeeded();
    reassertManualSelectionCursor();
}

// Without anchors only the current point follows the pointer: a drag from (100, 100) to (300, 200)
// that gets (310, 200) keeps its start and grows by 10. With anchors, taken when Space goes down,
// both points are computed anew from the pointer. The result tells whether anything changed.
bool AreaSelectionController::applyManualSelectionPointerSample(QPointF point) {
    if (!m_manualSelectionMoveAnchors) {
        if (m_manualSelectionCurrentPoint && *m_manualSelectionCurrentPoint == point)
            return false;
        m_manualSelectionCurrentPoint = point;
        return true;
    }
    const auto [start, current] =
        AreaSelectionMoveLogic::movedSelection(point, *m_manualSelectionMoveAnchors);
    // A move shifts both ends, so both have to match before the sample counts as unchanged.
    if (m_manualSelectionStartPoint && *m_manualSelectionStartPoint == start &&
        m_manualSelectionCurrentPoint && *m_manualSelectionCurrentPoint == current)
        return false;
    m_manualSelectionStartPoint = start;
    m_manualSelectionCurrentPoint = current;
    return true;
}

// Returns true when the event is used up. Outside a drag Space is not taken here, so callers can
// pass it on to the session's keys.
bool AreaSelectionController::handleManualSelectionSpaceEvent(const KeyEvent& e) {
    if (e.keyCode != VirtualKey::space || !m_manualSelectionStartPoint || !m_manualSelectionCurrentPoint)
        return false;
    if (e.type == KeyEvent::Type::keyUp) {
        if (!e.isRepeat) // Qt's auto-repeat sends a release before each repeated press
            m_manualSelectionMoveAnchors.reset();
        return true;
    }
    if (e.type == KeyEvent::Type::keyDown) {
        // The anchors keep the two points as they were at the first press. Repeated presses of a
        // held key are used up but leave them alone.
        if (!m_manualSelectionMoveAnchors)
            m_manualSelectionMoveAnchors =
                AreaSelectionMoveAnchors{*m_manualSelectionStartPoint, *m_manualSelectionCurrentPoint};
        return true;
    }
    return false;
}

void AreaSelectionController::endManualSelection(QPointF point) {
    if (!m_manualSelectionStartPoint)
        return;
    // The release point counts as a last sample. It is applied before the anchors go, so letting
    // go of the button with Space still held moves the rectangle rather than resizing it.
    applyManualSelectionPointerSample(point);
    m_manualSelectionMoveAnchors.reset();
    const auto rect = manualSelectionRect();
    // Both sides must be longer than 5 points: 6 by 6 is a selection, while 5 by 200 is treated as
    // a stray click and dropped.
    if (rect && rect->width() > 5 && rect->height() > 5) {
        // The window the drag began on may be gone by now, for example with its display. The
        // active window, the one under the release point and the one under the rectangle's corner
        // stand in, in that order.
        AreaSelectionWindow* from = m_manualSelectionSourceWindow.data();
        if (!from)
            from = m_activeWindow.data();
        if (!from)
            from = window(point);
        if (!from)
            from = window(rect->topLeft());
        // With no overlay left to complete on, the drag is dropped without a selection.
        if (!from) {
            clearManualSelectionTracking(true);
            return;
        }
        // Taken while the start and current points are still set. They are cleared before
        // completeSelection, so whatever it sets off no longer sees a drag running.
        const auto root = manualSelectionRootPixels();
        m_manualSelectionStartPoint.reset();
        m_manualSelectionCurrentPoint.reset();
        m_manualSelectionSourceWindow.clear();
        completeSelection(AreaSelectionTarget::fromRect(*rect, root), from);
        return;
    }
    // An aborted drag leaves the session up. Under live passthrough the hover is then worked out
    // again at the release point; otherwise the second call returns at once.
    clearManualSelectionTracking(true);
    restoreLivePassthroughHoverAfterAbortedSelection(point);
}

// Runs at the start of a drag and on each changed sample, until no display is left that could
// still need switching.
void AreaSelectionController::requestDisplayActivationForManualSelection() {
    if (m_selectionMode != SelectionMode::screenshot || m_manualSelectionDisplayActivationSettled)
        return;
    const auto rect = manualSelectionRect();
    const auto root = manualSelectionRootPixels();
    const auto current = m_manualSelectionCurrentPoint;
    const auto screens = m_deps.screens();
    if (screens.empty()) {
        m_manualSelectionDisplayActivationSettled = true;
        return;
    }
    bool settled = true;
    for (const CaptureScreen& s : screens) {
        if (!s.displayID)
            continue;
        // The pointer's own display counts even while the rectangle has no area. The overlap is
        // tested in root pixels when both sides have them, and in points otherwise.
        const bool touched =
            (current && CGRectMath::containsPoint(s.frame, *current)) ||
            (root && !s.rootPixels.isEmpty() ? root->intersects(s.rootPixels)
                                             : rect && CGRectMath::intersects(s.frame, *rect));
        // During a drag the first call takes every display without a backdrop live and returns
        // true. It returns false for a frozen one, for which the request then has nothing to do.
        if (touched && !enableLiveSelectionDuringManualDrag(s.displayID))
            requestDisplayActivationIfNeeded(s.displayID);
        // One display that is neither frozen nor live keeps the check going. With display 1 frozen
        // and 2 and 3 untouched, reaching 2 is not enough; reaching 3 as well settles it. A
        // session without backdrops settles on its first pass.
        if (!m_selectionBackdrops.contains(s.displayID) && !m_liveFallbackDisplayIDs.contains(s.displayID) &&
            !m_selectionBackdrops.isEmpty())
            settled = false;
    }
    m_manualSelectionDisplayActivationSettled = settled;
}

// Backdrops that arrive during a drag wait in m_deferredBackdropDisplayIDs. A call while the drag
// runs leaves the set as it is, so this has to be called again once the start point is cleared.
void AreaSelectionController::applyDeferredBackdropsIfPossible() {
    if (m_manualSelectionStartPoint)
        return;
    for (quint32 id : std::as_const(m_deferredBackdropDisplayIDs)) {
        auto* w = window(id);
        const auto it = m_selectionBackdrops.find(id);
        // An id whose window or backdrop is gone is skipped and then forgotten with the rest.
        if (!w || it == m_selectionBackdrops.end())
            continue;
        w->overlayView()->applyBackdrop(shown(*it), false);
        w->overlayView()->setSelectionEnabled(selectionEnabled(id));
        w->overlayView()->refreshCursor();
    }
    m_deferredBackdropDisplayIDs.clear();
}

void AreaSelectionController::requestDisplayActivationIfNeeded(AreaSelectionWindow* w) {
    if (m_interactionMode != AreaSelectionInteractionMode::manualRegion ||
        m_selectionMode != SelectionMode::screenshot)
        return;
    const auto id = w->displayID();
    // While a drag runs, a display without a backdrop becomes live on the spot and no activation
    // is requested.
    if (!id || enableLiveSelectionDuringManualDrag(*id))
        return;
    requestDisplayActivationIfNeeded(*id);
}

void AreaSelectionController::requestDisplayActivationIfNeeded(quint32 displayID) {
    // A live session has nothing to freeze.
    if (m_selectionBackdrops.isEmpty() || m_selectionBackdrops.contains(displayID))
        return;
    if (m_requestedDisplayActivationIDs.contains(displayID))
        return;
    // Recorded before the handler runs, so a handler that leads back here cannot ask twice for the
    // same display.
    m_requestedDisplayActivationIDs.insert(displayID);
    if (m_displayActivationHandler)
        m_displayActivationHandler(displayID);
}

// True means the display is selectable live, whether switched now or earlier. False means that no
// drag is running or that the display is already frozen.
bool AreaSelectionController::enableLiveSelectionDuringManualDrag(quint32 displayID) {
    if (!m_manualSelectionStartPoint || m_selectionBackdrops.contains(displayID))
        return false;
    if (m_liveFallbackDisplayIDs.contains(displayID))
        return true;
    m_liveFallbackDisplayIDs.insert(displayID);
    if (auto* w = window(displayID)) {
        showLiveStillOrNothing(displayID);
        w->overlayView()->setSelectionEnabled(selectionEnabled(displayID));
        w->overlayView()->refreshCursor();
    }
    return true;
}

// Unlike the switch made during a drag, this needs no running drag and does not look for a
// backdrop, so the caller checks that first. It also activates a selection the overlay held
// pending. The id is kept even when the display has no window.
void AreaSelectionController::enableLiveFallbackSelection(quint32 displayID) {
    m_liveFallbackDisplayIDs.insert(displayID);
    if (auto* w = window(displayID)) {
        showLiveStillOrNothing(displayID);
        w->overlayView()->setSelectionEnabled(selectionEnabled(displayID));
        w->overlayView()->activatePendingSelectionIfNeeded();
        w->overlayView()->refreshCursor();
        renderManualSelectionIfNeeded();
    }
}

// A display the session leaves live shows through the overlay; without a compositor it shows the
// still taken before the overlay came up, never an overlay without pixels.
void AreaSelectionController::showLiveStillOrNothing(quint32 displayID) {
    AreaSelectionWindow* w = window(displayID);
    if (!w)
        return;
    if (const auto it = m_liveBackdrops.find(displayID); it != m_liveBackdrops.end())
        w->overlayView()->applyBackdrop(shown(*it), false);
    else
        w->overlayView()->clearBackdrop();
}

void AreaSelectionController::recaptureBackdropsForLuma(RecaptureReason reason) {
    if (!m_isPresenting)
        return;
    // With a transition handler set, an application's activation starts no recapture here; other
    // reasons still start the timer.
    if (m_transitionRecaptureHandler && reason == RecaptureReason::applicationActivation)
        return;
    m_lumaRecapturingTimer.start();
}

// Returns only the ids whose overlay was visible and has been hidden, leaving out displays without
// a window and overlays that were hidden before.
QList<quint32> AreaSelectionController::hideOverlaysForCapture(const QList<quint32>& displayIDs) {
    QList<quint32> hidden;
    QList<QWidget*> windows;
    for (quint32 id : displayIDs)
        if (AreaSelectionWindow* w = window(id); w && w->isVisible()) {
            hidden.append(id);
            windows.append(w);
        }
    if (windows.isEmpty())
        return hidden;
    // X11 shows every window in a grab: step aside until the screen shows what lay beneath. The
    // unmap alone is not enough under a compositor, whose last frame shows the dim overlay until it
    // draws the next one.
    auto uncover = WindowSystem::UncoverWatch::begin(windows);
    // The watch begins before the first hide, so the change it waits for cannot slip past it. When
    // no watch could be had, waiting for the unmap takes its place.
    for (QWidget* w : windows)
        w->hide();
    if (uncover)
        uncover->wait();
    else
        WindowSystem::waitUntilUnmapped(windows);
    return hidden;
}

void AreaSelectionController::restoreOverlayAfterCapture(quint32 displayID) {
    AreaSelectionWindow* w = window(displayID);
    if (!w)
        return;
    w->orderFrontRegardless();
    w->activateKeyboardInputIfNeeded();
    w->overlayView()->refreshCursor();
    // X11 ends a pointer grab when its window is unmapped, so the grab is checked again after the
    // hide. The call is queued to run once the current work has returned to the event loop.
    if (w == m_inputGrabWindow)
        QMetaObject::invokeMethod(this, &AreaSelectionController::checkInputGrab, Qt::QueuedConnection);
}

void AreaSelectionController::areaSelectionWindowDidSelectRect(AreaSelectionWindow* w, QRectF rect) {
    completeSelection(AreaSelectionTarget::fromRect(rect), w);
}

void AreaSelectionController::areaSelectionWindowDidSelectWindow(AreaSelectionWindow* w,
                                                                 const WindowCaptureTarget& target) {
    completeSelection(AreaSelectionTarget::fromWindow(target), w);
}

void AreaSelectionController::areaSelectionWindowDidCancel(AreaSelectionWindow*) {
    cancelSelection();
}

void AreaSelectionController::areaSelectionWindowManualSelectionBeganAt(AreaSelectionWindow* w, QPointF p) {
    beginManualSelection(p, w);
}

void AreaSelectionController::areaSelectionWindowManualSelectionChangedTo(AreaSelectionWindow*, QPointF p) {
    updateManualSelection(p);
}

void AreaSelectionController::areaSelectionWindowManualSelectionEndedAt(AreaSelectionWindow*, QPointF p) {
    endManualSelection(p);
}

void AreaSelectionController::areaSelectionWindowDidRequestDisplayActivation(AreaSelectionWindow* w) {
    requestDisplayActivationIfNeeded(w);
}

void AreaSelectionController::areaSelectionWindowDidRequestImmediateManualSelection(AreaSelectionWindow* w) {
    const auto id = w->displayID();
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow || !id)
        return;
    // A display that is already frozen or live needs no switch, so repeated clicks neither log nor
    // redo it.
    if (m_selectionBackdrops.contains(*id) || m_liveFallbackDisplayIDs.contains(*id))
        return;
    logInfo(DiagnosticLogCategory::capture,
            QStringLiteral("Area selection live fallback enabled by user click"),
            LogContext{{"displayID", QString::number(*id)}});
    enableLiveFallbackSelection(*id);
}

bool AreaSelectionController::areaSelectionWindowDidReceiveKeyEvent(AreaSelectionWindow* w,
                                                                    const KeyEvent& e) {
    // Space moves a rectangle being dragged; the keyboard grab keeps it from the application below.
    if (handleManualSelectionSpaceEvent(e))
        return true;
    // Unless keys count from any display, only the keyboard owner's overlay may act on them. Space
    // was tested earlier, so it moves a drag from whichever overlay heard it.
    if (!m_sessionKeysFromAnyDisplay && w->displayID() != m_keyboardOwnerDisplayID)
        return false;
    if (w->overlayView()->copyMagnifierColorIfActive(e))
        return true;
    // Under a grab every key reaches the grabbing window: the magnifier that shows is the one
    // under the pointer.
    if (auto* under = window(m_deps.mouseLocation());
        under && under != w && under->overlayView()->copyMagnifierColorIfActive(e))
        return true;
    return handleSessionKeyEvent(e);
}

void AreaSelectionController::areaSelectionWindowPointerEvent(AreaSelectionWindow*, Pointer type, QPointF p) {
    if (!m_isPresenting)
        return;
    // Tested ahead of the drag, so a right press cancels in the middle of one too.
    if (type == Pointer::rightDown) {
        cancelSelection();
        return;
    }
    // A drag that has begun is followed in global points, whichever display the pointer is over.
    if (m_manualSelectionStartPoint && m_interactionMode == AreaSelectionInteractionMode::manualRegion) {
        // Other events are swallowed until the drag ends, so no overlay changes its hover
        // meanwhile.
        if (type == Pointer::dragged)
            updateManualSelection(p);
        else if (type == Pointer::up)
            endManualSelection(p);
        return;
    }
    // A leave carries no position: the hover goes to wherever the pointer is now.
    if (type == Pointer::left)
        p = m_deps.mouseLocation();
    AreaSelectionWindow* target = window(p);
    // The old overlay hears the exit before the new one hears the entry. Between displays the
    // target is null and only the exit is sent.
    if (target != m_hoverWindow) {
        if (m_hoverWindow)
            m_hoverWindow->overlayView()->handleMouseExited();
        m_hoverWindow = target;
        if (target)
            target->overlayView()->handleMouseEntered(target->overlayView()->localPoint(p));
    }
    // A leave has done its work by updating the hover; it is not passed on as a move.
    if (!target || type == Pointer::left)
        return;
    AreaSelectionOverlayView* view = target->overlayView();
    const QPointF local = view->localPoint(p);
    switch (type) {
    case Pointer::down:
        view->handlePrimaryMouseDown(local);
        break;
    case Pointer::dragged:
        view->handlePrimaryMouseDragged(local);
        break;
    case Pointer::up:
        view->handlePrimaryMouseUp(local);
        break;
    case Pointer::moved:
        view->handlePrimaryMouseMoved(local);
        break;
    case Pointer::rightDown:
    case Pointer::left:
        break;
    }
}

void AreaSelectionController::areaSelectionWindowScroll(AreaSelectionWindow*, QPointF p, double delta,
                                                        bool precise, bool commandDown) {
    // The overlay under the pointer gets the scroll, not the window that reported it, since under
    // a grab the two can differ.
    if (auto* w = window(p))
        w->overlayView()->handleScroll(delta, precise, commandDown);
}
