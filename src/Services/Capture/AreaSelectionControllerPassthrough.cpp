// Live passthrough: the session tap's pointer, keys and scrolls drive the overlays.

#include "AreaSelectionController.h"

#include "CaptureSettings.h"
#include "LivePassthroughInputLogic.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <cmath>

// Drives the overlays from an event tap instead of window events, in screenshot sessions that have
// no backdrops and have the setting on. Starting claims the tap and hides the cursor, and stopping
// undoes both. In between, the tap's callbacks turn root pixels into points and hand them to the
// hover, button, key and scroll handlers, which do nothing unless the session is presenting and
// the tap is active. Hovers are thinned out to the display's frame rate; a drag goes to the shared
// manual selection methods.
bool AreaSelectionController::shouldUseLivePassthroughInput(
    SelectionMode mode, const QHash<quint32, AreaSelectionBackdrop>& backdrops) const {
    const bool setting = CaptureSettings::livePassthrough.read(*m_deps.defaults);
    if (mode != SelectionMode::screenshot || !backdrops.isEmpty())
        return false;
    return setting;
}

// On failure m_isLivePassthroughInputActive stays false, so the handlers below ignore everything
// and the overlays' own window events carry the input.
void AreaSelectionController::startLivePassthroughInputIfNeeded(bool wanted) {
    if (!wanted)
        return;
    CaptureEventTapController* tap = m_deps.livePassthroughEventTap;
    if (!tap || !tap->ensureAccessibilityPermission()) {
        logWarning(
            DiagnosticLogCategory::capture,
            QStringLiteral(
                "Live passthrough input unavailable (accessibility not granted); using window-event input"));
        return;
    }
    // Set before the start so that the first event already finds its receiver, and taken back if
    // the tap does not start.
    tap->setDelegate(this);
    if (!tap->start()) {
        tap->setDelegate(nullptr);
        return;
    }
    m_isLivePassthroughInputActive = true;
    // The dim starts out unrevealed; the first left drag reveals it.
    m_hasRevealedLivePassthroughDim = false;
    m_lastLivePassthroughPointerLocation.reset();
    m_backgroundCursorControl.enableOnce();
    QSet<quint32> displays;
    for (const CaptureScreen& screen : m_deps.screens())
        if (screen.displayID)
            displays.insert(screen.displayID);
    if (m_deps.hideCursor)
        m_livePassthroughCursorHider.hide(displays, m_deps.hideCursor);
    else
        m_livePassthroughCursorHider.hide(displays);
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Live passthrough input active"));
}

// A second call returns at once, so several ways of ending a session may each call it.
void AreaSelectionController::stopLivePassthroughInput() {
    if (!m_isLivePassthroughInputActive)
        return;
    // The tap stops before its delegate is cleared, and both come before the state its callbacks
    // use is reset.
    if (m_deps.livePassthroughEventTap) {
        m_deps.livePassthroughEventTap->stop();
        m_deps.livePassthroughEventTap->setDelegate(nullptr);
    }
    // Needs the last location, which is reset a few lines below. It is handed over as the tap gave
    // it, not converted to points.
    if (m_lastLivePassthroughPointerLocation)
        m_livePassthroughCursorRestorer.restore(*m_lastLivePassthroughPointerLocation);
    m_isLivePassthroughInputActive = false;
    m_hasRevealedLivePassthroughDim = false;
    // A hover timer may still be waiting. It finds no pending point when it fires and does nothing
    // beyond lowering its own flag.
    m_pendingLivePassthroughHoverPoint.reset();
    m_lastProcessedLivePassthroughHoverPoint.reset();
    m_lastProcessedLivePassthroughDisplayID.reset();
    m_lastLivePassthroughPointerLocation.reset();
    if (m_deps.showCursor)
        m_livePassthroughCursorHider.showAll(m_deps.showCursor);
    else
        m_livePassthroughCursorHider.showAll();
}

QPointF AreaSelectionController::appKitScreenPoint(QPointF tapPoint) const {
    // The tap hands on root pixels; the screens are in Qt's points.
    return m_deps.screenSpace().fromRoot(m_deps.pointOfRootPixel ? m_deps.pointOfRootPixel(tapPoint)
                                                                 : tapPoint);
}

// The shortest time between two processed hovers, in seconds: 120 frames per second give about
// 0.0083. No callback, or a rate of zero or less, falls back to 1/60, and a rate below 1 counts as
// 1.
double AreaSelectionController::livePassthroughHoverMinInterval() const {
    const double fps = m_deps.maximumFramesPerSecond ? m_deps.maximumFramesPerSecond() : 0;
    if (fps <= 0)
        return 1.0 / 60;
    return 1.0 / std::max(fps, 1.0);
}

void AreaSelectionController::eventTapDidObserveMouseMoved(QPointF location) {
    // Kept in the tap's own coordinates. Keys and scrolls arrive without a position and use this
    // one, converting it when they need it.
    m_lastLivePassthroughPointerLocation = location;
    handleLivePassthroughHover(appKitScreenPoint(location));
}

void AreaSelectionController::eventTapDidReceiveButton(CaptureButtonEvent button, QPointF location) {
    m_lastLivePassthroughPointerLocation = location;
    handleLivePassthroughButton(button, appKitScreenPoint(location));
}

void AreaSelectionController::eventTapDidReceiveKey(CaptureKeyEvent key) {
    handleLivePassthroughKey(key, KeyEvent::Type::keyDown);
}

void AreaSelectionController::eventTapDidReleaseKey(CaptureKeyEvent key) {
    handleLivePassthroughKey(key, KeyEvent::Type::keyUp);
}

// The tap holds the keys the overlay would otherwise get: they do what they do there.
void AreaSelectionController::handleLivePassthroughKey(CaptureKeyEvent key, KeyEvent::Type type) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    KeyEvent e;
    e.type = type;
    e.keyCode = captureKeyCode(key);
    // Releases matter only to Space, which ends a move with them. Every other key acts on its
    // press.
    if (handleManualSelectionSpaceEvent(e) || type != KeyEvent::Type::keyDown)
        return;
    // C goes first to the magnifier under the last known pointer position. If none takes it, it is
    // handled as a session key like the rest.
    if (key == CaptureKeyEvent::c && m_lastLivePassthroughPointerLocation)
        if (auto* w = window(appKitScreenPoint(*m_lastLivePassthroughPointerLocation));
            w && w->overlayView()->copyMagnifierColorIfActive(e))
            return;
    handleSessionKeyEvent(e);
}

void AreaSelectionController::eventTapDidReceiveScroll(double deltaY, bool hasPreciseScrollingDeltas,
                                                       bool isCommandDown) {
    // Until the tap has reported a pointer position there is no telling which overlay a scroll
    // belongs to, so it is dropped.
    if (!m_isPresenting || !m_isLivePassthroughInputActive || !m_lastLivePassthroughPointerLocation)
        return;
    if (auto* w = window(appKitScreenPoint(*m_lastLivePassthroughPointerLocation)))
        w->overlayView()->handleLivePassthroughScroll(deltaY, hasPreciseScrollingDeltas, isCommandDown);
}

void AreaSelectionController::handleLivePassthroughHover(QPointF point) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    // Stored before the check for a waiting timer, so that timer processes the newest point and
    // the ones in between are skipped.
    m_pendingLivePassthroughHoverPoint = point;
    if (m_isLivePassthroughHoverUpdateScheduled)
        return;
    const double interval = livePassthroughHoverMinInterval();
    const double elapsed = m_uptime.nsecsElapsed() / 1e9 - m_lastLivePassthroughHoverProcessTime;
    if (elapsed < interval) {
        m_isLivePassthroughHoverUpdateScheduled = true;
        // The wait is rounded up so the timer is not set short of the interval: at 1/60 s with 10
        // ms elapsed, 6.67 ms are left and the timer gets 7. With this as its context, the call is
        // dropped if the controller is destroyed first.
        QTimer::singleShot(std::max(0, int(std::ceil((interval - elapsed) * 1000))), Qt::PreciseTimer, this,
                           [this] {
                               // Lowered before the flush, so a hover that comes in from then on
                               // can schedule the next update.
                               m_isLivePassthroughHoverUpdateScheduled = false;
                               flushLivePassthroughHover();
                           });
        return;
    }
    flushLivePassthroughHover();
}

void AreaSelectionController::flushLivePassthroughHover() {
    if (!m_pendingLivePassthroughHoverPoint)
        return;
    // Taking the point also empties the slot, so one hover is not processed twice.
    const QPointF point = *std::exchange(m_pendingLivePassthroughHoverPoint, std::nullopt);
    // Noted before the processing, so the interval runs from start to start and slow processing
    // does not stretch it.
    m_lastLivePassthroughHoverProcessTime = m_uptime.nsecsElapsed() / 1e9;
    processLivePassthroughHover(point);
}

void AreaSelectionController::processLivePassthroughHover(QPointF point) {
    // Checked again because the session may have ended while the timer was waiting.
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    AreaSelectionWindow* under = window(point);
    const std::optional<quint32> displayID = under ? under->displayID() : std::nullopt;
    // Leaving all displays counts as a change too, as the id then becomes empty.
    const bool displayChanged = displayID != m_lastProcessedLivePassthroughDisplayID;
    if (!LivePassthroughInputLogic::shouldProcessHover(point, m_lastProcessedLivePassthroughHoverPoint,
                                                       displayChanged))
        return;
    m_lastProcessedLivePassthroughHoverPoint = point;
    m_lastProcessedLivePassthroughDisplayID = displayID;
    for (auto& [id, w] : m_windowPool) {
        if (!w)
            continue;
        // Only the overlay under the pointer follows it. The others drop their indicators, so
        // nothing stays behind on the display just left; between displays that means all of them.
        if (w == under) {
            w->overlayView()->handleLivePassthroughMouseMoved(point);
            continue;
        }
        w->overlayView()->hideSizeIndicator();
        w->overlayView()->hideMagnifier();
        w->overlayView()->hideCursorProxy();
    }
}

void AreaSelectionController::handleLivePassthroughButton(CaptureButtonEvent button, QPointF point) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    // Once a drag has begun, its moves and release go to the controller in global points, even
    // where no overlay lies under the pointer. Without one they go to the overlay found there.
    const bool tracksDrag =
        m_interactionMode == AreaSelectionInteractionMode::manualRegion && m_manualSelectionStartPoint;
    switch (button) {
    case CaptureButtonEvent::leftMouseDown:
        if (auto* w = window(point)) {
            w->overlayView()->handleLivePassthroughMouseDown(point);
        } else {
            logWarning(DiagnosticLogCategory::capture,
                       QStringLiteral(
                           "Live passthrough consumed leftMouseDown with no pooled window under the point"),
                       LogContext{{"screenPoint", QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y())}});
        }
        break;
    case CaptureButtonEvent::leftMouseUp:
        if (tracksDrag)
            endManualSelection(point);
        else if (auto* w = window(point))
            w->overlayView()->handleLivePassthroughMouseUp(point);
        break;
    case CaptureButtonEvent::leftMouseDragged:
        // Comes before the routing, so the dim appears with the first drag event whoever handles
        // it.
        revealLivePassthroughDimIfNeeded();
        if (tracksDrag)
            updateManualSelection(point);
        else if (auto* w = window(point))
            w->overlayView()->handleLivePassthroughMouseDragged(point);
        break;
    case CaptureButtonEvent::rightMouseDown:
        cancelSelection();
        break;
    // The press has already cancelled, so the rest of a right click has nothing left to do.
    case CaptureButtonEvent::rightMouseUp:
    case CaptureButtonEvent::rightMouseDragged:
        break;
    }
}

void AreaSelectionController::revealLivePassthroughDimIfNeeded() {
    if (!m_isLivePassthroughInputActive || m_hasRevealedLivePassthroughDim)
        return;
    // Stays set until the passthrough stops or starts anew, so later drags skip the update.
    m_hasRevealedLivePassthroughDim = true;
    updateLivePassthroughDimVisibility();
}

void AreaSelectionController::updateLivePassthroughDimVisibility() {
    if (!m_isLivePassthroughInputActive)
        return;
    const bool shows = LivePassthroughInputLogic::showsDim(
        m_interactionMode, m_hasRevealedLivePassthroughDim, m_manualSelectionStartPoint.has_value(),
        CaptureSettings::showSelectionAreaOverlay.read(*m_deps.defaults));
    // The one answer goes to every pooled overlay, so the displays dim and clear together.
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->overlayView()->setLivePassthroughDimHidden(!shows);
}

void AreaSelectionController::restoreLivePassthroughHoverAfterAbortedSelection(QPointF point) {
    if (!m_isPresenting || !m_isLivePassthroughInputActive)
        return;
    // Forgetting the last point leaves the next check no earlier one to compare with, so a pointer
    // that has not moved since can still get its hover back. The direct call also skips the
    // frame-rate wait.
    m_lastProcessedLivePassthroughHoverPoint.reset();
    processLivePassthroughHover(point);
}
