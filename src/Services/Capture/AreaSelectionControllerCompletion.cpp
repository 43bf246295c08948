// How a selection completes, the interaction modes and the pointer tracking between sessions' events.

#include "AreaSelectionController.h"

#include "AreaSelectionDisplayGeometry.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QTimer>

// Ends a selection session by turning the chosen area into a result with its displays, and keeps a
// running session consistent across the pooled overlay windows. Completion hides and resets the
// overlays, hands the result to the stored callbacks, clears the session state and then emits
// sessionEnded. While a session runs, the controller holds the interaction mode, window
// candidates, drag points and keyboard owner, and pushes them to the overlays. A drag is kept as
// two points, from which root pixels are derived, or points where pixels are not known. Work that
// finishes later checks m_isPresenting and the session ID before it touches an overlay.
void AreaSelectionController::completeSelection(const AreaSelectionTarget& selected,
                                                AreaSelectionWindow* from) {
    if (m_deps.resumeQuickAccess)
        m_deps.resumeQuickAccess();
    // Read once, so that trimming the area and looking up its displays work on the same layout.
    const auto screens = m_deps.screens();
    const AreaSelectionTarget target = recordedPart(selected, screens);
    const QRectF rect = target.rect();
    std::optional<quint32> primary;
    QSet<quint32> displays;
    // A window target names its own display, which is taken as it is even if the window reaches
    // onto another one.
    if (const auto w = target.windowTarget()) {
        primary = w->displayID;
        displays = {w->displayID};
    } else {
        const auto fallback = from ? from->displayID() : std::nullopt;
        // Root pixels decide the displays where the target has them; its rectangle in points is
        // used only without them.
        if (const auto root = target.rootPixels()) {
            primary = AreaSelectionDisplayGeometry::primaryDisplayID(*root, fallback, screens);
            displays = AreaSelectionDisplayGeometry::displayIDsIntersecting(*root, screens);
        } else {
            primary = AreaSelectionDisplayGeometry::primaryDisplayID(rect, fallback, screens);
            displays = AreaSelectionDisplayGeometry::displayIDsIntersecting(rect, screens);
        }
        // Keeps the set consistent with the primary: an area that meets no display but resolves to
        // primary 3 reports {3} rather than an empty set.
        if (displays.isEmpty() && primary)
            displays = {*primary};
    }
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area selection completed"),
            LogContext{{"mode", toRaw(m_selectionMode)},
                       {"displayID", primary ? QString::number(*primary) : QStringLiteral("unknown")},
                       {"target", target.isWindow() ? QStringLiteral("window") : QStringLiteral("region")}});
    m_manualSelectionMoveAnchors.reset();
    m_sessionKeysFromAnyDisplay = false;
    // A caller that takes its stills next would have the overlay left out of them, window by
    // window: X11 shows every mapped window in a grab. It goes first instead, showing its
    // backdrop alone in its last frame, so whatever the windows below have not repainted yet
    // shows the screen rather than a dim; a compositor repaints from its own pixmaps at once.
    if (!m_dismissesAfterSelection)
        holdPooledWindowsForStills();
    hidePooledWindows();
    resetPooledWindows();
    // Moved out before either is called, so the members are already null while the callbacks run
    // and a nested completion cannot call them a second time. The mode is copied for the same
    // reason: both callbacks get one value.
    auto withMode = std::exchange(m_completionWithMode, nullptr);
    auto withResult = std::exchange(m_completionWithResult, nullptr);
    const SelectionMode mode = m_selectionMode;
    if (withMode)
        withMode(rect, mode);
    // A result needs a primary display, so without one this callback gets nullopt, whereas the
    // mode callback above still gets the rectangle.
    if (withResult) {
        if (primary)
            withResult(AreaSelectionResult(target, *primary, mode, displays));
        else
            withResult(std::nullopt);
    }
    // Comes after the callbacks because it clears the configuration and backdrops of the session
    // they belong to.
    resetCallbacks();
    m_dismissesAfterSelection = true;
    forceCursorReset();
    Q_EMIT sessionEnded();
}

AreaSelectionTarget AreaSelectionController::recordedPart(const AreaSelectionTarget& target,
                                                          const std::vector<CaptureScreen>& screens) const {
    // A recording takes one display, the one holding most of the area: the area it gives back is
    // that display's part, so that what the frame marks is what is recorded.
    const auto root = target.rootPixels();
    // Other modes, targets without root pixels and areas that lie on a single display pass through
    // unchanged.
    if (m_selectionMode != SelectionMode::recording || !root ||
        AreaSelectionDisplayGeometry::displayIDsIntersecting(*root, screens).size() < 2)
        return target;
    const auto primary = AreaSelectionDisplayGeometry::primaryDisplayID(*root, std::nullopt, screens);
    for (const CaptureScreen& s : screens)
        if (primary && s.displayID == *primary) {
            // With displays at x 0 to 1919 and 1920 to 3839, an area from x 1800 that is 400 wide
            // has 120 columns on the first and 280 on the second. The second is primary, and the
            // part becomes x 1920, width 280.
            const QRect part = *root & s.rootPixels;
            // Points and pixels are both derived from the trimmed part, so completeSelection finds
            // just this display when it looks up the pixels again.
            return AreaSelectionTarget::fromRect(AreaSelectionDisplayGeometry::pointsOf(part, s), part);
        }
    // Reached when no primary display was found or it is not in the list; the area is then kept
    // whole.
    return target;
}

// Returns false with nothing changed if a drag is under way, no earlier area is known or no
// overlay can stand for it. On true the session has already ended and its callbacks have run.
bool AreaSelectionController::completeWithLastAreaSelection() {
    if (m_manualSelectionStartPoint)
        return false;
    for (auto& [id, w] : m_windowPool)
        if (w && w->overlayView()->isManualSelectionInProgress())
            return false;
    const auto area = m_deps.lastSelectedArea ? m_deps.lastSelectedArea() : std::nullopt;
    if (!area)
        return false;
    // The overlay under the area's centre supplies the fallback display. The centre may lie where
    // there is no overlay now, and then the active one serves.
    AreaSelectionWindow* from = window(area->center());
    if (!from)
        from = m_activeWindow.data();
    if (!from)
        return false;
    completeSelection(AreaSelectionTarget::fromRect(*area), from);
    return true;
}

// Screens without a display ID are skipped, and a screen that holds the point but has no pooled
// window does not end the search. Callers must expect null.
AreaSelectionWindow* AreaSelectionController::window(QPointF point) const {
    for (const CaptureScreen& s : m_deps.screens())
        if (s.displayID && ScreenSpace::holdsPointer(s.frame, point))
            if (auto* w = window(s.displayID))
                return w;
    return nullptr;
}

void AreaSelectionController::toggleInteractionMode() {
    // A toggle during a drag is ignored, as the refresh below resets the selection of every
    // overlay. Both the controller's own drag and one held by a single overlay count.
    if (m_manualSelectionStartPoint)
        return;
    for (auto& [id, w] : m_windowPool)
        if (w && w->overlayView()->isManualSelectionInProgress())
            return;
    m_interactionMode = m_interactionMode == AreaSelectionInteractionMode::manualRegion
                            ? AreaSelectionInteractionMode::applicationWindow
                            : AreaSelectionInteractionMode::manualRegion;
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Area selection interaction mode toggled"),
            LogContext{{"mode", m_interactionMode == AreaSelectionInteractionMode::manualRegion
                                    ? QStringLiteral("manual")
                                    : QStringLiteral("application")}});
    refreshPooledWindowsForInteractionModeChange();
}

// m_interactionMode must be set before this runs, since each overlay copies it from there. Any
// selection an overlay holds is dropped.
void AreaSelectionController::refreshPooledWindowsForInteractionModeChange() {
    for (auto& [id, w] : m_windowPool) {
        if (!w)
            continue;
        w->overlayView()->setInteractionMode(m_interactionMode, true);
        w->overlayView()->setSelectionEnabled(selectionEnabled(id));
        w->overlayView()->resetSelection();
    }
    updateLivePassthroughDimVisibility();
}

// Starts the preparation without waiting for it. The snapshot already held goes along as the seed,
// and the session ID lets a late answer be recognised.
void AreaSelectionController::startWindowSelectionPreparationIfNeeded() {
    if (!m_applicationConfiguration || !m_deps.prepareWindowSnapshot)
        return;
    prepareWindowSelection(*m_applicationConfiguration, m_windowSelectionSnapshot, m_selectionSessionID);
}

// The parameters are taken by value because the coroutine outlives the call: resetCallbacks may
// clear the members they came from while it is suspended.
QCoro::Task<void>
AreaSelectionController::prepareWindowSelection(AreaSelectionApplicationConfiguration config,
                                                std::optional<WindowSelectionSnapshot> seed,
                                                QUuid sessionID) {
    QPointer<AreaSelectionController> self(this);
    auto job = m_deps.prepareWindowSnapshot(config);
    const std::optional<WindowSelectionSnapshot> fresh = co_await job;
    // self is tested first, as the other two conditions read members of a controller that may be
    // gone. An answer for an ended or replaced session is dropped.
    if (!self || m_selectionSessionID != sessionID || !m_isPresenting)
        co_return;
    // A seed with candidates is merged with the fresh snapshot. Without one the fresh snapshot is
    // stored as it is, so a nullopt leaves no snapshot at all.
    m_windowSelectionSnapshot = seed && !seed->orderedCandidates.empty() ? seed->merging(fresh) : fresh;
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->overlayView()->setWindowSelectionSnapshot(m_windowSelectionSnapshot);
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Area selection window candidates ready"),
             LogContext{{"count", QString::number(m_windowSelectionSnapshot
                                                      ? m_windowSelectionSnapshot->orderedCandidates.size()
                                                      : 0)}});
}

void AreaSelectionController::scheduleRetainedMenuBarPopoverVisibilityRefresh() {
    m_popoverRefreshTimer.stop();
    // Each call connects a new pass to the same timer; without this the passes of earlier calls
    // would run as well and use up the count.
    m_popoverRefreshTimer.disconnect(this);
    if (!m_applicationConfiguration || m_applicationConfiguration->immediateMenuBarPopoverCaptures.empty() ||
        !m_deps.visibleWindowIDs)
        return;
    std::vector<WindowCaptureTarget> targets;
    m_popoverStillOnScreen.clear();
    for (const auto& c : m_applicationConfiguration->immediateMenuBarPopoverCaptures) {
        targets.push_back(c.target);
        m_popoverStillOnScreen.insert(c.target.windowID);
    }
    m_popoverRefreshPass = 0;
    // Captured by value, so a pass left over from an earlier session sees a different ID and stops
    // the timer.
    const QUuid session = m_selectionSessionID;
    auto pass = [this, targets, session] {
        if (!m_isPresenting || session != m_selectionSessionID) {
            m_popoverRefreshTimer.stop();
            return;
        }
        // The set can only shrink: from {7, 9}, a pass that sees only 9 leaves {9}, and 7 stays
        // out even if it is seen again later.
        m_popoverStillOnScreen &= m_deps.visibleWindowIDs(targets);
        for (auto& [id, w] : m_windowPool)
            if (w) {
                w->overlayView()->retainedMenuBarPopoverWindowIDsStillOnScreen = m_popoverStillOnScreen;
                w->overlayView()->updateRetainedMenuBarPopoverLayers();
            }
        // The direct call below is the first of ten passes, which leaves at most nine to the
        // timer.
        if (m_popoverStillOnScreen.isEmpty() || ++m_popoverRefreshPass >= 10)
            m_popoverRefreshTimer.stop();
    };
    connect(&m_popoverRefreshTimer, &QTimer::timeout, this, pass);
    // Runs at once so that the overlays do not wait for the first tick. Its own stop has no effect
    // on a timer not yet started, hence the second check before start.
    pass();
    if (m_popoverRefreshPass < 10 && !m_popoverStillOnScreen.isEmpty())
        m_popoverRefreshTimer.start();
}

void AreaSelectionController::reconcileSelectionEnabledAcrossPooledWindows() {
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->overlayView()->setSelectionEnabled(selectionEnabled(id));
}

std::optional<QRect> AreaSelectionController::manualSelectionRootPixels() const {
    if (!m_manualSelectionStartPoint || !m_manualSelectionCurrentPoint)
        return std::nullopt;
    // Each end is the pixel of the display it is on: the start one of the display the drag began
    // on (its window may have been rebuilt meanwhile).
    const auto screens = m_deps.screens();
    const AreaSelectionWindow* source = m_manualSelectionSourceWindow.data();
    std::optional<QPoint> a;
    if (source && ScreenSpace::holdsPointer(source->targetScreen().frame, *m_manualSelectionStartPoint))
        a = AreaSelectionDisplayGeometry::rootPixelOf(*m_manualSelectionStartPoint, source->targetScreen());
    if (!a)
        a = AreaSelectionDisplayGeometry::rootPixelOf(*m_manualSelectionStartPoint, screens);
    const auto b = AreaSelectionDisplayGeometry::rootPixelOf(*m_manualSelectionCurrentPoint, screens);
    // An end whose pixel cannot be found gives up the whole pixel rectangle, and
    // manualSelectionRect falls back to points.
    if (!a || !b)
        return std::nullopt;
    return AreaSelectionDisplayGeometry::spannedRootPixels(*a, *b);
}

std::optional<QRectF> AreaSelectionController::manualSelectionRect() const {
    if (!m_manualSelectionStartPoint || !m_manualSelectionCurrentPoint)
        return std::nullopt;
    if (const auto root = manualSelectionRootPixels())
        return AreaSelectionDisplayGeometry::pointsSpanning(*root, m_deps.screens());
    // Displays whose pixels are not known: a pixel of the display the drag began on, and at the
    // pointer's end one of the display it is on.
    const auto screens = m_deps.screens();
    const AreaSelectionWindow* source = m_manualSelectionSourceWindow.data();
    double scale = source ? source->targetScreen().backingScaleFactor : 0;
    // A scale of 0 stands for unknown here: the source overlay is gone or has no usable scale, so
    // the display under the start point is asked instead.
    if (!(scale > 0))
        if (const auto screen =
                AreaSelectionDisplayGeometry::screenContaining(*m_manualSelectionStartPoint, screens))
            scale = screen->backingScaleFactor;
    // The size of one pixel in points: 0.5 at scale 2, and 1 where the scale is unknown. A drag
    // from a display at scale 2 to one at scale 1 gives 0.5 for the start and 1 for the end.
    const double pixel = scale > 0 ? 1 / scale : 1;
    double end = pixel;
    if (const auto screen =
            AreaSelectionDisplayGeometry::screenContaining(*m_manualSelectionCurrentPoint, screens);
        screen && screen->backingScaleFactor > 0)
        end = 1 / screen->backingScaleFactor;
    return AreaSelectionDisplayGeometry::spannedRect(*m_manualSelectionStartPoint,
                                                     *m_manualSelectionCurrentPoint, pixel, end);
}

void AreaSelectionController::renderManualSelectionIfNeeded() {
    // Computed once for all overlays. Until both drag points are set, both values are empty and
    // the overlays are handed nullopt.
    const auto rect = manualSelectionRect();
    const auto root = manualSelectionRootPixels();
    // Each overlay draws the root pixels in its own display's points: those of another display
    // would miss its part where the displays do not line up.
    for (auto& [id, w] : m_windowPool)
        if (w)
            w->overlayView()->renderManualSelection(
                root && !w->targetScreen().rootPixels.isEmpty()
                    ? std::optional(AreaSelectionDisplayGeometry::pointsOf(*root, w->targetScreen()))
                    : rect,
                m_manualSelectionCurrentPoint);
}

void AreaSelectionController::startPointerTrackingIfNeeded() {
    // Starting an active QTimer restarts its interval, so repeated calls without this check could
    // keep putting off the tick.
    if (!m_pointerTrackingTimer.isActive())
        m_pointerTrackingTimer.start();
}

void AreaSelectionController::stopPointerTracking() {
    m_pointerTrackingTimer.stop();
}

void AreaSelectionController::handlePointerTrackingTick() {
    if (!m_isPresenting)
        return;
    // During a drag the keyboard owner stays as it is, even when the pointer crosses to another
    // display; only the cursor is renewed.
    if (m_manualSelectionStartPoint) {
        reassertManualSelectionCursor();
        return;
    }
    // A pointer over no overlay leaves the current owner in place.
    AreaSelectionWindow* w = window(m_deps.mouseLocation());
    if (!w || !w->displayID())
        return;
    // Promotion happens only on a change of display, so ticks with the pointer staying on one
    // display do nothing.
    if (!m_keyboardOwnerDisplayID || *m_keyboardOwnerDisplayID != *w->displayID())
        promotePointerDisplayToKeyOwner(w, *w->displayID());
}

void AreaSelectionController::reassertManualSelectionCursor() {
    if (!m_manualSelectionStartPoint)
        return;
    // The overlay the drag began on may have been destroyed meanwhile; the active one then takes
    // its place.
    AreaSelectionWindow* w =
        m_manualSelectionSourceWindow ? m_manualSelectionSourceWindow.data() : m_activeWindow.data();
    if (w)
        w->overlayView()->reassertCursorDuringDrag();
}

void AreaSelectionController::promotePointerDisplayToKeyOwner(AreaSelectionWindow* w, quint32 displayID) {
    // The old owner gives up the keyboard before the new one accepts it, so the two never both
    // receive keys.
    if (m_keyboardOwnerDisplayID)
        if (auto* old = window(*m_keyboardOwnerDisplayID))
            old->setReceivesKeyboardInput(false);
    m_keyboardOwnerDisplayID = displayID;
    w->setReceivesKeyboardInput(true);
    w->overlayView()->refreshCursor();
    // The grab follows the keyboard to the display under the pointer.
    if (m_inputGrabWindow && m_inputGrabWindow != w) {
        releaseInputGrab();
        takeInputGrab();
    }
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Pointer tracking promoted key overlay"),
             LogContext{{"displayID", QString::number(displayID)}});
}

// Leaves the session ID and the selection mode alone, so it is m_isPresenting turning false that
// makes pending window preparation and popover passes give up.
void AreaSelectionController::resetCallbacks() {
    stopLivePassthroughInput();
    m_isPresenting = false;
    m_dismissesAfterSelection = true;
    stopPointerTracking();
    cancelSessionPresentationWatchdog();
    m_sessionPresentationWatchdogTicks = 0;
    m_lumaRecapturingTimer.stop();
    m_popoverRefreshTimer.stop();
    // Dropped without being called. completeSelection has moved them out by now; any other path
    // that owes its caller an answer must give it before coming here.
    m_completionWithMode = nullptr;
    m_completionWithResult = nullptr;
    m_selectionBackdrops.clear();
    m_liveBackdrops.clear();
    m_liveFallbackDisplayIDs.clear();
    m_manualSelectionDisplayActivationSettled = false;
    m_requestedDisplayActivationIDs.clear();
    m_deferredBackdropDisplayIDs.clear();
    m_applicationConfiguration.reset();
    m_displayActivationHandler = nullptr;
    m_transitionRecaptureHandler = nullptr;
    m_allowsApplicationWindowSelection = false;
    // The next session starts from manual selection rather than from a mode toggled in this one.
    m_interactionMode = AreaSelectionInteractionMode::manualRegion;
    m_windowSelectionSnapshot.reset();
    m_keyboardOwnerDisplayID.reset();
    m_hoverWindow.clear();
    releaseInputGrab();
}

void AreaSelectionController::forceCursorReset() {
    resetCursorsNow();
    // The window system may apply a cursor of the overlay after it was unmapped: set the arrow
    // again once that has settled, and let a synthetic move make whatever is under the pointer
    // choose its own cursor.
    QTimer::singleShot(50, this, [this] {
        // Walks the pool as it is after the delay, so overlays destroyed in between are not
        // touched.
        resetCursorsNow();
        WindowSystem::refreshPointerHover();
    });
}

void AreaSelectionController::resetCursorsNow() {
    for (auto& [id, w] : m_windowPool)
        if (w) {
            // The window and its overlay view can each have a cursor of their own, so both are
            // cleared.
            w->unsetCursor();
            w->overlayView()->unsetCursor();
        }
}
