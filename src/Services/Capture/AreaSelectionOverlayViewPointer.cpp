// The overlay's pointer: selection drags, window hover, live passthrough and the cursor.

#include "AreaSelectionOverlayView.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "SmartElementQueryService.h"

#include <cmath>

namespace {

// The key codes the overlay reads (stored codes of the system's key table).
constexpr std::uint32_t keyCodeC = 8;
// Three neighbouring bits, 18 to 20, tested with a single AND: one of them being down is enough
// for copyMagnifierColorIfActive to let the key pass, while a modifier outside the mask makes no
// difference.
constexpr std::uint64_t commandOptionControlMask = 0x1c0000;

} // namespace

// A press ends in one of four ways: kept for later while selection is disabled, used as a hover
// refresh in window mode, held back as a possible window click, or turned into a manual selection
// at once. The handlers for drag and release read isSelecting and the two pending start points to
// know which way was taken.
void AreaSelectionOverlayView::handlePrimaryMouseDown(QPointF point) {
    currentMousePosition = point;
    // Asked before the enabled check, so a press on a display whose selection is still disabled
    // can activate it too.
    if (delegate)
        delegate->overlayViewDidRequestDisplayActivation(this);
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("Area selection mouseDown received"),
             LogContext{{"selectionEnabled", LogText::flag(m_selectionEnabled)},
                        {"point", QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y())},
                        {"interactionMode", m_interactionMode == AreaSelectionInteractionMode::manualRegion
                                                ? QStringLiteral("manualRegion")
                                                : QStringLiteral("applicationWindow")}});
    if (!m_selectionEnabled) {
        if (m_interactionMode == AreaSelectionInteractionMode::manualRegion) {
            // Stored before the delegate is called, so the point is already there if the delegate
            // enables selection and calls activatePendingSelectionIfNeeded from inside this
            // request. In window mode a press while disabled leaves nothing behind.
            pendingSelectionStartPoint = point;
            if (delegate)
                delegate->overlayViewDidRequestImmediateManualSelection(this);
        }
        return;
    }
    applyActiveCursor();
    // The press only refreshes the highlight here; the window is picked on release.
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow) {
        updateWindowHover(point);
        return;
    }
    // Over a detected window the press is still ambiguous: a click picks the window, a drag draws
    // a region. Nothing is begun until handlePrimaryMouseDragged or handlePrimaryMouseUp settles
    // it, so isSelecting stays false. The candidate tested is the one left by the last hover
    // update.
    if (isAutoWindowDetectionActive() && hoveredWindowCandidate) {
        pendingWindowDetectionStartPoint = point;
        return;
    }
    isSelecting = true;
    if (delegate)
        delegate->overlayViewManualSelectionBeganAt(this, point);
}

void AreaSelectionOverlayView::handlePrimaryMouseDragged(QPointF point) {
    // Recorded even while selection is disabled, because activatePendingSelectionIfNeeded later
    // uses it as the current end of the drag.
    currentMousePosition = point;
    if (delegate)
        delegate->overlayViewDidRequestDisplayActivation(this);
    if (!m_selectionEnabled)
        return;
    applyActiveCursor();
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow) {
        updateWindowHover(point);
        return;
    }
    if (pendingWindowDetectionStartPoint) {
        const QPointF d = point - *pendingWindowDetectionStartPoint;
        // Straight-line distance from the press, with the limit itself counting as a drag. From
        // (100, 100), a move to (102, 103) is about 3.6 points and still a click; (103, 103) is
        // about 4.2 and starts a region.
        if (std::hypot(d.x(), d.y()) < windowDetectionDragThreshold) {
            updateWindowHover(point);
            updateApplicationSelectionLayers();
            return;
        }
        // The region begins at the original press, not at the point where the threshold was
        // crossed, so the first few points of movement are not lost. The copy is needed because
        // the optional is cleared before the delegate is told. Control then falls through, and
        // this same event also reports the first change.
        const QPointF start = *pendingWindowDetectionStartPoint;
        pendingWindowDetectionStartPoint.reset();
        isSelecting = true;
        if (delegate)
            delegate->overlayViewManualSelectionBeganAt(this, start);
    }
    // A drag with no selection begun, such as one whose press came while selection was disabled
    // and was never activated, is ignored.
    if (!isSelecting)
        return;
    if (delegate)
        delegate->overlayViewManualSelectionChangedTo(this, point);
    updateMagnifier(point);
}

void AreaSelectionOverlayView::handlePrimaryMouseUp(QPointF point) {
    currentMousePosition = point;
    if (delegate)
        delegate->overlayViewDidRequestDisplayActivation(this);
    if (!m_selectionEnabled) {
        // The button is up again, so the remembered press is dropped; otherwise enabling selection
        // later would start a drag with no button held.
        pendingSelectionStartPoint.reset();
        return;
    }
    // Reads hoveredWindowCandidate when it is called, not when it is defined, so updateWindowHover
    // has to run first. With the pointer off every window it does nothing.
    auto pickHovered = [this] {
        if (hoveredWindowCandidate && delegate)
            delegate->overlayViewDidSelectWindow(this, hoveredWindowCandidate->target);
    };
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow) {
        // A click right after the switch to picking a window can come before the list does.
        if (!m_windowSelectionSnapshot) {
            // Without a snapshot updateWindowHover finds no candidate, and the click would be lost
            // if it were handled now.
            pendingWindowPickPoint = point;
            return;
        }
        // Hit-tested again at the release point, so the window chosen is the one under the pointer
        // now, even if the press was over another.
        updateWindowHover(point);
        pickHovered();
        return;
    }
    if (!pendingWindowDetectionStartPoint) {
        if (isSelecting) {
            // Cleared before the delegate call, so isManualSelectionInProgress already answers
            // false while the delegate handles the end.
            isSelecting = false;
            if (delegate)
                delegate->overlayViewManualSelectionEndedAt(this, point);
        }
        return;
    }
    // The pending point survived until release, so the drag never reached the threshold and this
    // is a click.
    pendingWindowDetectionStartPoint.reset();
    updateWindowHover(point);
    // A detected element takes precedence over the window that holds it. With element detection
    // off, or no element rectangle known, the click falls back to the window. The rectangle is in
    // global points and is converted before it is reported.
    if (isAutoElementDetectionActive() && hoveredSmartElementRect) {
        if (delegate)
            delegate->overlayViewDidSelectRect(this, convertToLocalRect(*hoveredSmartElementRect));
        return;
    }
    pickHovered();
}

void AreaSelectionOverlayView::handlePrimaryMouseMoved(QPointF point) {
    currentMousePosition = point;
    if (delegate)
        delegate->overlayViewDidRequestDisplayActivation(this);
    // Cursor and coordinate bubble follow the pointer even while selection is disabled; the hover
    // and magnifier work below does not.
    applyActiveCursor();
    updateCoordinateIndicator(point);
    if (!m_selectionEnabled)
        return;
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow) {
        updateWindowHover(point);
        return;
    }
    if (isSelecting)
        return;
    updateMagnifier(point);
    if (isAutoWindowDetectionActive()) {
        updateWindowHover(point);
        if (hoveredWindowCandidate) {
            // In manual mode updateWindowHover changes the candidate but not the layers, so the
            // highlight has to be refreshed here.
            updateApplicationSelectionLayers();
            return;
        }
        // A move off every window clears the last highlight; a stale one would name a window
        // the click no longer picks.
        m_layers.selectionBorder.reset();
        m_layers.dimMask.reset();
        m_layers.insideOverlay.reset();
    }
    updateCrosshairLayers();
}

void AreaSelectionOverlayView::handleMouseEntered(QPointF point) {
    if (delegate)
        delegate->overlayViewDidRequestDisplayActivation(this);
    applyActiveCursor();
    currentMousePosition = point;
    updateCoordinateIndicator(point);
    if (m_selectionEnabled && m_interactionMode == AreaSelectionInteractionMode::manualRegion &&
        !isSelecting) {
        updateCrosshairLayers();
        updateMagnifier(point);
    }
}

void AreaSelectionOverlayView::handleMouseExited() {
    hideSizeIndicator();
    hideMagnifier();
    // A hover highlight left behind on a display the pointer left would outlive its window.
    if (!isSelecting && hoveredWindowCandidate) {
        // Skipped during a selection, whose layers must stay when the drag crosses to another
        // display.
        hoveredWindowCandidate.reset();
        updateApplicationSelectionLayers();
    }
}

void AreaSelectionOverlayView::handleSecondaryMouseDown() {
    if (delegate)
        delegate->overlayViewDidCancel(this);
}

void AreaSelectionOverlayView::handleScroll(double delta, bool precise, bool commandDown) {
    if (!commandDown || delta == 0)
        return;
    // The magnifier reports whether the scroll calls for a redraw. A scroll brings no position of
    // its own, so the last recorded pointer is used.
    if (m_magnifier.handleScroll(delta, precise))
        updateMagnifier(currentMousePosition);
}

// Takes a view point but hit-tests in global points, the space shared with the window snapshot. No
// snapshot means no candidate, which also clears an earlier one. Only window mode refreshes the
// layers here; manual-mode callers do that themselves when they need it.
void AreaSelectionOverlayView::updateWindowHover(QPointF point) {
    currentMousePosition = point;
    const QPointF screenPoint = toScreen(point);
    hoveredWindowCandidate = m_windowSelectionSnapshot ? m_windowSelectionSnapshot->hitTest(screenPoint)
                                                       : std::optional<WindowSelectionCandidate>();
    if (isAutoElementDetectionActive() && m_interactionMode == AreaSelectionInteractionMode::manualRegion) {
        // Stays empty when no window is under the pointer or its owner is unknown; the element
        // query is still sent.
        std::optional<qint32> pid =
            hoveredWindowCandidate ? hoveredWindowCandidate->target.ownerPID : std::nullopt;
        SmartElementQueryService::shared().updateLocation(screenPoint, pid);
    }
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow)
        updateApplicationSelectionLayers();
}

void AreaSelectionOverlayView::refreshWindowHover() {
    if (m_selectionEnabled && m_interactionMode == AreaSelectionInteractionMode::applicationWindow) {
        updateWindowHover(globalMouseLocation ? localPoint(globalMouseLocation()) : currentMousePosition);
        return;
    }
    // Outside enabled window mode a highlight has no meaning, so the candidate is dropped and the
    // layers are rebuilt without it.
    hoveredWindowCandidate.reset();
    updateApplicationSelectionLayers();
}

void AreaSelectionOverlayView::refreshInteractionState() {
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow) {
        refreshWindowHover();
        return;
    }
    hoveredWindowCandidate.reset();
    m_layers.dimMask.reset();
    // A drag in progress keeps its border; only an idle overlay goes back to the crosshair state.
    if (!isSelecting) {
        m_layers.selectionBorder.reset();
        updateCrosshairLayers();
    }
    update();
}

// Replays a press that came while selection was disabled. Pressed at (50, 50) and dragged to (90,
// 80) before enabling, it reports a start at (50, 50) and then a change to (90, 80), so the region
// catches up at once. The stored point is cleared first, so a second call does nothing.
void AreaSelectionOverlayView::activatePendingSelectionIfNeeded() {
    if (!m_selectionEnabled || m_interactionMode != AreaSelectionInteractionMode::manualRegion ||
        !pendingSelectionStartPoint)
        return;
    const QPointF start = *pendingSelectionStartPoint;
    pendingSelectionStartPoint.reset();
    isSelecting = true;
    if (delegate) {
        delegate->overlayViewManualSelectionBeganAt(this, start);
        delegate->overlayViewManualSelectionChangedTo(this, currentMousePosition);
    }
}

// Draws this display's share of a selection given in global points, which may lie partly or wholly
// on other displays.
void AreaSelectionOverlayView::renderManualSelection(std::optional<QRectF> screenRect,
                                                     std::optional<QPointF> currentScreenPoint) {
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow)
        return;
    const QRectF bounds(0, 0, width(), height());
    const bool pointerOver = isMouseOver();
    const bool intersects = screenRect && CGRectMath::intersects(convertToLocalRect(*screenRect), bounds);
    // An overlay with nothing to draw and nothing to clear does no work. When a selection leaves
    // this display, the flag from the previous render lets one more pass through to remove the old
    // layers; that pass lowers the flag, and later calls return here.
    if (!(hasManualSelectionContentOnScreen || pointerOver || intersects))
        return;
    std::optional<QPointF> local;
    if (currentScreenPoint) {
        local = localPoint(*currentScreenPoint);
        // The point may lie outside this view when the pointer is on another display, which is why
        // the size bubble below checks the bounds.
        currentMousePosition = *local;
    }
    if (m_magnifier.zoom > 1)
        updateMagnifier(currentMousePosition);
    // No rectangle, or one without area as when a drag has not yet moved, brings back the
    // coordinate bubble in place of the size.
    if (!screenRect || CGRectMath::isEmpty(*screenRect)) {
        hasVisibleSelectionRect = false;
        m_layers.selectionBorder.reset();
        m_layers.dimMask.reset();
        m_layers.insideOverlay.reset();
        if (m_selectionEnabled)
            updateCoordinateIndicator(local.value_or(currentLocalMousePoint()));
        else
            hideSizeIndicator();
    } else {
        // Clipped to this view. In a view 1000 points wide, a selection starting at x 900 and 300
        // wide shows a border 100 wide, while the size indicator is still handed the full 300.
        const QRectF visible = CGRectMath::intersection(convertToLocalRect(*screenRect), bounds);
        hasVisibleSelectionRect = !CGRectMath::isNull(visible) && !CGRectMath::isEmpty(visible);
        if (!hasVisibleSelectionRect) {
            m_layers.selectionBorder.reset();
            m_layers.dimMask.reset();
            m_layers.insideOverlay.reset();
        } else {
            m_layers.selectionBorder = visible;
            // The two looks exclude each other: dimming around the selection or a tint inside it.
            // Each branch clears the other's layer, so switching between them leaves no remains.
            if (m_showSelectionAreaOverlay) {
                updateDimLayerMask(visible);
                m_layers.insideOverlay.reset();
            } else {
                m_layers.dimMask.reset();
                m_layers.insideOverlay = visible;
                updateInsideOverlayAppearance(visible);
            }
        }
        // Shown only where the pointer is, so a selection spanning displays does not repeat its
        // size on those the pointer is not on.
        if (hasVisibleSelectionRect && local && bounds.contains(*local))
            updateSizeIndicator(visible, screenRect->size());
        else
            hideSizeIndicator();
    }
    // The pointer counts as content because it can bring a bubble with it, which needs one more
    // render to go away after the pointer leaves.
    hasManualSelectionContentOnScreen = hasVisibleSelectionRect || pointerOver;
    if (m_isLivePassthroughInput)
        updateCursorProxy();
    update();
}

// Common path of the four passthrough pointer events: convert the global point, run the ordinary
// handler, then move the painted cursor. Returns false, with no state changed, outside passthrough
// or before the window has supplied its origin.
bool AreaSelectionOverlayView::routeLivePassthrough(QPointF screenPoint,
                                                    void (AreaSelectionOverlayView::*handler)(QPointF)) {
    if (!m_isLivePassthroughInput || !windowOrigin)
        return false;
    // Set before the handler runs, so that isMouseOver and currentLocalMousePoint rely on the
    // routed position instead of asking globalMouseLocation.
    hasLivePassthroughPointerPosition = true;
    (this->*handler)(localPoint(screenPoint));
    // Must follow the handler, which is what stores the new currentMousePosition the painted
    // cursor is placed at.
    updateCursorProxy();
    return true;
}

void AreaSelectionOverlayView::handleLivePassthroughMouseMoved(QPointF screenPoint) {
    routeLivePassthrough(screenPoint, &AreaSelectionOverlayView::handlePrimaryMouseMoved);
}

void AreaSelectionOverlayView::handleLivePassthroughMouseDown(QPointF screenPoint) {
    routeLivePassthrough(screenPoint, &AreaSelectionOverlayView::handlePrimaryMouseDown);
}

void AreaSelectionOverlayView::handleLivePassthroughMouseDragged(QPointF screenPoint) {
    routeLivePassthrough(screenPoint, &AreaSelectionOverlayView::handlePrimaryMouseDragged);
}

void AreaSelectionOverlayView::handleLivePassthroughMouseUp(QPointF screenPoint) {
    routeLivePassthrough(screenPoint, &AreaSelectionOverlayView::handlePrimaryMouseUp);
}

void AreaSelectionOverlayView::handleLivePassthroughScroll(double deltaY, bool hasPreciseScrollingDeltas,
                                                           bool isCommandDown) {
    if (isCommandDown && deltaY != 0)
        handleScroll(deltaY, hasPreciseScrollingDeltas, true);
}

void AreaSelectionOverlayView::updateCursorProxy() {
    if (!m_isLivePassthroughInput || !isMouseOver()) {
        hideCursorProxy();
        return;
    }
    // Built on the first call and shared by all overlays. Being static, they also keep the address
    // stored in m_cursorProxySourceImage valid.
    static const QImage light = SelectionCursors::crosshairImage(false);
    static const QImage highContrast = SelectionCursors::crosshairImage(true);
    static const QImage camera = SelectionCursors::applicationWindowImage();
    const auto kind = activeCursorKind();
    // The system cursor is hidden: even the arrow state needs something under the pointer.
    const QImage* image = kind == SelectionCursors::Kind::applicationWindow       ? &camera
                          : kind == SelectionCursors::Kind::crosshairHighContrast ? &highContrast
                                                                                  : &light;
    // The camera is centred on the pointer using whole-number halves, so an image 25 wide would
    // get a hot spot at 12. Both crosshairs share one fixed hot spot.
    const QPointF hotSpot = image == &camera ? QPointF(QPoint(camera.width() / 2, camera.height() / 2))
                                             : QPointF(SelectionCursors::crosshairHotSpot);
    m_cursorProxySourceImage = image;
    m_layers.cursorProxy = SelectionCursors::cursorProxyFrame(currentMousePosition, hotSpot, image->size());
    update();
}

// Acts on key down only. The result is true only when a colour was really copied, so the caller
// can tell a used key from one it may handle otherwise.
bool AreaSelectionOverlayView::copyMagnifierColorIfActive(const KeyEvent& event) {
    if (event.type != KeyEvent::Type::keyDown || event.keyCode != keyCodeC ||
        (event.modifierFlags & commandOptionControlMask))
        return false;
    const bool copied = m_magnifier.copyColorToClipboard();
    if (copied)
        update();
    return copied;
}

SelectionCursors::Kind AreaSelectionOverlayView::activeCursorKind() const {
    return SelectionCursors::activeCursorKind(m_interactionMode, m_selectionEnabled,
                                              m_showSelectionAreaOverlay);
}

void AreaSelectionOverlayView::applyActiveCursor() {
    // In passthrough the painted cursor stands in for the system one, and a hidden overlay must
    // not change the cursor over other windows. An unset windowIsVisible counts as visible.
    if (m_isLivePassthroughInput || (windowIsVisible && !windowIsVisible()))
        return;
    if (cursorSetEffect)
        cursorSetEffect(SelectionCursors::cursor(activeCursorKind()));
}

void AreaSelectionOverlayView::reassertCursorDuringDrag() {
    if (isManualSelectionInProgress())
        applyActiveCursor();
}

void AreaSelectionOverlayView::refreshCursor() {
    refreshActiveCursor();
    initializeCrosshairAtCurrentMousePosition();
    // Comes after the position is refreshed, otherwise the bubble would be placed at the old
    // pointer.
    updateCoordinateIndicator(currentMousePosition);
}

void AreaSelectionOverlayView::initializeCrosshairAtCurrentMousePosition() {
    // Once an event has been routed in, its position is the one to trust and is not overwritten by
    // a polled one.
    if (m_isLivePassthroughInput && hasLivePassthroughPointerPosition)
        return;
    if (globalMouseLocation)
        currentMousePosition = localPoint(globalMouseLocation());
}

QPointF AreaSelectionOverlayView::currentLocalMousePoint() const {
    // Same choice of source as initializeCrosshairAtCurrentMousePosition, but without changing any
    // state.
    if ((m_isLivePassthroughInput && hasLivePassthroughPointerPosition) || !globalMouseLocation)
        return currentMousePosition;
    return localPoint(globalMouseLocation());
}

bool AreaSelectionOverlayView::isMouseOver() const {
    // A hidden window never counts as under the pointer, whatever the coordinates say; this also
    // makes updateCursorProxy hide the painted cursor.
    if (windowIsVisible && !windowIsVisible())
        return false;
    const QPointF p = (m_isLivePassthroughInput && hasLivePassthroughPointerPosition) || !globalMouseLocation
                          ? currentMousePosition
                          : localPoint(globalMouseLocation());
    return CGRectMath::containsPoint(QRectF(0, 0, width(), height()), p);
}
