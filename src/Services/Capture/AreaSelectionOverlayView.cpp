#include "AreaSelectionOverlayView.h"

#include "CaptureOverlayShortcut.h"
#include "CoordinateBubbleStyle.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Keyboard/KeyEvent.h"
#include "Platform/Keyboard/ModifierDomain.h"
#include "Services/Capture/CaptureSettings.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogText.h"
#include "Shared/Localization/Texts/ScreenCapture.h"
#include "SmartElementQueryService.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

QString overlayRectText(const QRectF& r) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The key codes the overlay reads (stored codes of the system's key table).
constexpr std::uint32_t keyCodeC = 8;
constexpr std::uint64_t commandOptionControlMask = 0x1c0000;

} // namespace

AreaSelectionOverlayView::AreaSelectionOverlayView(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_defaults(defaults) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_overlayFont.setPointSizeF(12);
    m_overlayFont.setWeight(QFont::Medium);
    m_magnifier.onNeedsDisplay = [this] { update(); };
    cursorSetEffect = [this](const QCursor& c) { window()->setCursor(c); };
    connect(&SmartElementQueryService::shared(), &SmartElementQueryService::elementDetected, this,
            [this](std::optional<QRectF> rect) {
                if (!isAutoElementDetectionActive() ||
                    m_interactionMode != AreaSelectionInteractionMode::manualRegion || isSelecting)
                    return;
                hoveredSmartElementRect = rect;
                updateApplicationSelectionLayers();
            });
}

QPointF AreaSelectionOverlayView::toScreen(QPointF local) const {
    return windowOrigin ? local + windowOrigin() : local;
}

QPointF AreaSelectionOverlayView::localPoint(QPointF screenPoint) const {
    return windowOrigin ? screenPoint - windowOrigin() : screenPoint;
}

QRectF AreaSelectionOverlayView::convertToLocalRect(const QRectF& r) const {
    return r.translated(-(windowOrigin ? windowOrigin() : QPointF()));
}

QRectF AreaSelectionOverlayView::toPainter(const QRectF& r) const {
    return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

void AreaSelectionOverlayView::setInteractionMode(AreaSelectionInteractionMode mode, bool reset) {
    if (mode != m_interactionMode)
        pendingWindowPickPoint.reset();
    m_interactionMode = mode;
    if (reset)
        resetSelection();
    else
        refreshInteractionState();
    refreshActiveCursor();
    updateModeHint();
}

void AreaSelectionOverlayView::setAllowsApplicationWindowSelection(bool allows) {
    m_allowsApplicationWindowSelection = allows;
    updateModeHint();
}

void AreaSelectionOverlayView::setWindowSelectionSnapshot(
    const std::optional<WindowSelectionSnapshot>& snapshot) {
    m_windowSelectionSnapshot = snapshot;
    if (m_interactionMode != AreaSelectionInteractionMode::applicationWindow)
        return;
    refreshInteractionState();
    if (pendingWindowPickPoint && m_windowSelectionSnapshot && m_selectionEnabled) {
        const QPointF point = *pendingWindowPickPoint;
        pendingWindowPickPoint.reset();
        updateWindowHover(point);
        if (hoveredWindowCandidate && delegate)
            delegate->overlayViewDidSelectWindow(this, hoveredWindowCandidate->target);
    }
}

void AreaSelectionOverlayView::setRetainedMenuBarPopoverCaptures(
    const std::vector<ImmediateMenuBarPopoverCapture>& captures) {
    m_retainedMenuBarPopoverCaptures.clear();
    retainedMenuBarPopoverWindowIDsStillOnScreen.clear();
    for (const auto& c : captures) {
        m_retainedMenuBarPopoverCaptures.insert(c.target.windowID, c);
        retainedMenuBarPopoverWindowIDsStillOnScreen.insert(c.target.windowID);
    }
    updateRetainedMenuBarPopoverLayers();
}

void AreaSelectionOverlayView::updateRetainedMenuBarPopoverLayers() {
    m_popoverLayers.clear();
    const QRectF bounds(0, 0, width(), height());
    for (const auto& c : std::as_const(m_retainedMenuBarPopoverCaptures)) {
        // A snapshot shows only once its live popover has gone.
        if (retainedMenuBarPopoverWindowIDsStillOnScreen.contains(c.target.windowID))
            continue;
        const QRectF local = CGRectMath::intersection(convertToLocalRect(c.target.frame), bounds);
        if (!CGRectMath::isEmpty(local))
            m_popoverLayers.emplace_back(local, c.image);
    }
    update();
}

void AreaSelectionOverlayView::setLivePassthroughInput(bool enabled) {
    m_isLivePassthroughInput = enabled;
    m_layers.dimHidden = enabled;
    if (!enabled) {
        hasLivePassthroughPointerPosition = false;
        m_layers.cursorProxy.reset();
    }
    update();
}

void AreaSelectionOverlayView::setLivePassthroughDimHidden(bool hidden) {
    if (m_isLivePassthroughInput) {
        m_layers.dimHidden = hidden;
        update();
    }
}

void AreaSelectionOverlayView::updateBounds(const QRectF& rect) {
    setGeometry(rect.toAlignedRect());
    updateRetainedMenuBarPopoverLayers();
    updateCoordinateIndicator(currentLocalMousePoint());
    updateModeHint();
}

void AreaSelectionOverlayView::applyBackdrop(const AreaSelectionBackdrop& backdrop, bool) {
    m_layers.snapshotHidden = !backdrop.isVisible;
    // The X server's depth-24 images carry an undefined padding byte where alpha would be.
    QImage image = backdrop.image;
    if (!image.isNull() && !image.hasAlphaChannel() && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    m_currentBackdropImage = image;
    m_pixels = AreaSelectionBackdropPixels::cache(image, backdrop.scaleFactor);
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("cacheBackdropPixels completed"),
             LogContext{{"width", QString::number(m_pixels.width)},
                        {"height", QString::number(m_pixels.height)},
                        {"sourceWidth", QString::number(image.width())},
                        {"sourceHeight", QString::number(image.height())},
                        {"scale", QString::number(backdrop.scaleFactor)},
                        {"cachedBytes", QString::number(m_pixels.data ? m_pixels.data->size() : 0)}});
    if (m_magnifier.zoom > 1)
        updateMagnifier(currentMousePosition);
    if (m_selectionEnabled)
        updateCoordinateIndicator(currentMousePosition);
    update();
}

void AreaSelectionOverlayView::clearBackdrop() {
    m_layers.snapshotHidden = true;
    m_magnifier.removeLayers();
    m_pixels = AreaSelectionBackdropPixels{};
    m_currentBackdropImage.reset();
    m_magnifier.zoom = 1;
    update();
}

void AreaSelectionOverlayView::resetMagnifierZoomForNewSession() {
    m_magnifier.resetZoom(CaptureSettings::showMagnifierByDefault.read(m_defaults));
    m_magnifier.setShowsColorPanel(CaptureSettings::showMagnifierColorPanel.read(m_defaults));
    m_magnifier.setShowsCoordinatesInPanel(true);
}

void AreaSelectionOverlayView::setSelectionEnabled(bool enabled) {
    if (!enabled) {
        m_selectionEnabled = false;
        isSelecting = false;
        m_layers.sizeIndicator.reset();
        m_layers.selectionBorder.reset();
        m_layers.insideOverlay.reset();
        m_layers.dimMask.reset();
        refreshActiveCursor();
        update();
        return;
    }
    if (!m_selectionEnabled) {
        m_selectionEnabled = true;
        initializeCrosshairAtCurrentMousePosition();
        refreshInteractionState();
    }
    refreshActiveCursor();
}

void AreaSelectionOverlayView::resetSelection() {
    isSelecting = false;
    pendingWindowPickPoint.reset();
    hasVisibleSelectionRect = false;
    hasManualSelectionContentOnScreen = true;
    pendingSelectionStartPoint.reset();
    hoveredWindowCandidate.reset();
    if (m_selectionEnabled)
        initializeCrosshairAtCurrentMousePosition();
    else
        currentMousePosition = QPointF();
    m_layers.selectionBorder.reset();
    m_layers.cursorProxy.reset();
    updateCoordinateIndicator(currentMousePosition);
    m_showSelectionAreaOverlay = CaptureSettings::showSelectionAreaOverlay.read(m_defaults);
    m_magnifier.reverseZoomDirection = CaptureSettings::reverseMagnifierZoomDirection.read(m_defaults);
    autoDetectWindowUnderCursor = CaptureSettings::autoDetectWindowUnderCursor.read(m_defaults);
    autoDetectElementUnderCursor = CaptureSettings::autoDetectElementUnderCursor.read(m_defaults);
    pendingWindowDetectionStartPoint.reset();
    hoveredSmartElementRect.reset();
    if (isAutoElementDetectionActive())
        SmartElementQueryService::shared().ensureAccessibilityPermission();
    else
        SmartElementQueryService::shared().cancelPendingQueries();
    m_layers.dimHasColor = m_showSelectionAreaOverlay;
    m_layers.dimMask.reset();
    m_layers.insideOverlay.reset();
    insideOverlayIsDark = true;
    didLogMissingLumaData = false;
    refreshCursor();
    if (m_selectionEnabled) {
        refreshInteractionState();
        refreshActiveCursor();
    }
    updateModeHint();
    update();
}

// MARK: pointer

void AreaSelectionOverlayView::handlePrimaryMouseDown(QPointF point) {
    currentMousePosition = point;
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
            pendingSelectionStartPoint = point;
            if (delegate)
                delegate->overlayViewDidRequestImmediateManualSelection(this);
        }
        return;
    }
    applyActiveCursor();
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow) {
        updateWindowHover(point);
        return;
    }
    if (isAutoWindowDetectionActive() && hoveredWindowCandidate) {
        pendingWindowDetectionStartPoint = point;
        return;
    }
    isSelecting = true;
    if (delegate)
        delegate->overlayViewManualSelectionBeganAt(this, point);
}

void AreaSelectionOverlayView::handlePrimaryMouseDragged(QPointF point) {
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
        if (std::hypot(d.x(), d.y()) < windowDetectionDragThreshold) {
            updateWindowHover(point);
            updateApplicationSelectionLayers();
            return;
        }
        const QPointF start = *pendingWindowDetectionStartPoint;
        pendingWindowDetectionStartPoint.reset();
        isSelecting = true;
        if (delegate)
            delegate->overlayViewManualSelectionBeganAt(this, start);
    }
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
        pendingSelectionStartPoint.reset();
        return;
    }
    auto pickHovered = [this] {
        if (hoveredWindowCandidate && delegate)
            delegate->overlayViewDidSelectWindow(this, hoveredWindowCandidate->target);
    };
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow) {
        // A click right after the switch to picking a window can come before the list does.
        if (!m_windowSelectionSnapshot) {
            pendingWindowPickPoint = point;
            return;
        }
        updateWindowHover(point);
        pickHovered();
        return;
    }
    if (!pendingWindowDetectionStartPoint) {
        if (isSelecting) {
            isSelecting = false;
            if (delegate)
                delegate->overlayViewManualSelectionEndedAt(this, point);
        }
        return;
    }
    pendingWindowDetectionStartPoint.reset();
    updateWindowHover(point);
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
    if (m_magnifier.handleScroll(delta, precise))
        updateMagnifier(currentMousePosition);
}

void AreaSelectionOverlayView::updateWindowHover(QPointF point) {
    currentMousePosition = point;
    const QPointF screenPoint = toScreen(point);
    hoveredWindowCandidate = m_windowSelectionSnapshot ? m_windowSelectionSnapshot->hitTest(screenPoint)
                                                       : std::optional<WindowSelectionCandidate>();
    if (isAutoElementDetectionActive() && m_interactionMode == AreaSelectionInteractionMode::manualRegion) {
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
    if (!isSelecting) {
        m_layers.selectionBorder.reset();
        updateCrosshairLayers();
    }
    update();
}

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

void AreaSelectionOverlayView::renderManualSelection(std::optional<QRectF> screenRect,
                                                     std::optional<QPointF> currentScreenPoint) {
    if (m_interactionMode == AreaSelectionInteractionMode::applicationWindow)
        return;
    const QRectF bounds(0, 0, width(), height());
    const bool pointerOver = isMouseOver();
    const bool intersects = screenRect && CGRectMath::intersects(convertToLocalRect(*screenRect), bounds);
    if (!(hasManualSelectionContentOnScreen || pointerOver || intersects))
        return;
    std::optional<QPointF> local;
    if (currentScreenPoint) {
        local = localPoint(*currentScreenPoint);
        currentMousePosition = *local;
    }
    if (m_magnifier.zoom > 1)
        updateMagnifier(currentMousePosition);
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
        const QRectF visible = CGRectMath::intersection(convertToLocalRect(*screenRect), bounds);
        hasVisibleSelectionRect = !CGRectMath::isNull(visible) && !CGRectMath::isEmpty(visible);
        if (!hasVisibleSelectionRect) {
            m_layers.selectionBorder.reset();
            m_layers.dimMask.reset();
            m_layers.insideOverlay.reset();
        } else {
            m_layers.selectionBorder = visible;
            if (m_showSelectionAreaOverlay) {
                updateDimLayerMask(visible);
                m_layers.insideOverlay.reset();
            } else {
                m_layers.dimMask.reset();
                m_layers.insideOverlay = visible;
                updateInsideOverlayAppearance(visible);
            }
        }
        if (hasVisibleSelectionRect && local && bounds.contains(*local))
            updateSizeIndicator(visible, screenRect->size());
        else
            hideSizeIndicator();
    }
    hasManualSelectionContentOnScreen = hasVisibleSelectionRect || pointerOver;
    if (m_isLivePassthroughInput)
        updateCursorProxy();
    update();
}

bool AreaSelectionOverlayView::routeLivePassthrough(QPointF screenPoint,
                                                    void (AreaSelectionOverlayView::*handler)(QPointF)) {
    if (!m_isLivePassthroughInput || !windowOrigin)
        return false;
    hasLivePassthroughPointerPosition = true;
    (this->*handler)(localPoint(screenPoint));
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
    static const QImage light = SelectionCursors::crosshairImage(false);
    static const QImage highContrast = SelectionCursors::crosshairImage(true);
    static const QImage camera = SelectionCursors::applicationWindowImage();
    const auto kind = activeCursorKind();
    // The system cursor is hidden: even the arrow state needs something under the pointer.
    const QImage* image = kind == SelectionCursors::Kind::applicationWindow       ? &camera
                          : kind == SelectionCursors::Kind::crosshairHighContrast ? &highContrast
                                                                                  : &light;
    const QPointF hotSpot = image == &camera ? QPointF(camera.width() / 2, camera.height() / 2)
                                             : QPointF(SelectionCursors::crosshairHotSpot);
    m_cursorProxySourceImage = image;
    m_layers.cursorProxy = SelectionCursors::cursorProxyFrame(currentMousePosition, hotSpot, image->size());
    update();
}

bool AreaSelectionOverlayView::copyMagnifierColorIfActive(const KeyEvent& event) {
    if (event.type != KeyEvent::Type::keyDown || event.keyCode != keyCodeC ||
        (event.modifierFlags & commandOptionControlMask))
        return false;
    const bool copied = m_magnifier.copyColorToClipboard();
    if (copied)
        update();
    return copied;
}

// MARK: cursors

SelectionCursors::Kind AreaSelectionOverlayView::activeCursorKind() const {
    return SelectionCursors::activeCursorKind(m_interactionMode, m_selectionEnabled,
                                              m_showSelectionAreaOverlay);
}

void AreaSelectionOverlayView::applyActiveCursor() {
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
    updateCoordinateIndicator(currentMousePosition);
}

void AreaSelectionOverlayView::initializeCrosshairAtCurrentMousePosition() {
    if (m_isLivePassthroughInput && hasLivePassthroughPointerPosition)
        return;
    if (globalMouseLocation)
        currentMousePosition = localPoint(globalMouseLocation());
}

QPointF AreaSelectionOverlayView::currentLocalMousePoint() const {
    if ((m_isLivePassthroughInput && hasLivePassthroughPointerPosition) || !globalMouseLocation)
        return currentMousePosition;
    return localPoint(globalMouseLocation());
}

bool AreaSelectionOverlayView::isMouseOver() const {
    if (windowIsVisible && !windowIsVisible())
        return false;
    const QPointF p = (m_isLivePassthroughInput && hasLivePassthroughPointerPosition) || !globalMouseLocation
                          ? currentMousePosition
                          : localPoint(globalMouseLocation());
    return CGRectMath::containsPoint(QRectF(0, 0, width(), height()), p);
}

// MARK: indicators

void AreaSelectionOverlayView::hideSizeIndicator() {
    m_layers.sizeIndicator.reset();
    m_lastSizeIndicatorText.clear();
    update();
}

void AreaSelectionOverlayView::hideMagnifier() {
    m_magnifier.removeLayers();
    update();
}

void AreaSelectionOverlayView::hideCursorProxy() {
    m_layers.cursorProxy.reset();
    update();
}

void AreaSelectionOverlayView::showBackdropOnly() {
    m_layers.dimHidden = true;
    m_layers.dimMask.reset();
    m_layers.insideOverlay.reset();
    m_layers.selectionBorder.reset();
    m_layers.sizeIndicator.reset();
    m_lastSizeIndicatorText.clear();
    m_layers.modeHint.reset();
    m_layers.cursorProxy.reset();
    m_magnifier.removeLayers();
    if (isVisible())
        repaint();
}

void AreaSelectionOverlayView::layoutBubble(const QString& text, QPointF pointer) {
    if (text != m_lastSizeIndicatorText) {
        const QFontMetricsF fm(CoordinateBubbleStyle::font());
        const QStringList lines = text.split(QLatin1Char('\n'));
        double w = 0;
        for (const QString& l : lines)
            w = std::max(w, fm.horizontalAdvance(l));
        m_lastSizeIndicatorTextSize = QSizeF(w, fm.height() * lines.size() + 2);
        m_lastSizeIndicatorText = text;
    }
    const QRectF textRect(CoordinateBubbleStyle::textOrigin(pointer, m_lastSizeIndicatorTextSize,
                                                            QRectF(0, 0, width(), height())),
                          m_lastSizeIndicatorTextSize);
    m_layers.sizeIndicator = CoordinateBubbleStyle::backgroundRect(textRect);
    m_layers.sizeIndicatorText = text;
    update();
}

void AreaSelectionOverlayView::updateCoordinateIndicator(QPointF point) {
    if (!isMouseOver() || m_interactionMode != AreaSelectionInteractionMode::manualRegion ||
        hasVisibleSelectionRect || m_magnifier.zoom > 1) {
        hideSizeIndicator();
        return;
    }
    layoutBubble(QStringLiteral("%1\n%2")
                     .arg(qint64(std::trunc(point.x())))
                     .arg(qint64(std::trunc(height() - point.y()))),
                 point);
}

void AreaSelectionOverlayView::updateSizeIndicator(const QRectF& rect, std::optional<QSizeF> measuredSize) {
    const QSizeF size = measuredSize.value_or(rect.size());
    layoutBubble(
        QStringLiteral("%1\n%2").arg(qint64(std::trunc(size.width()))).arg(qint64(std::trunc(size.height()))),
        currentMousePosition);
}

void AreaSelectionOverlayView::updateCrosshairLayers() {
    if (m_selectionEnabled && m_interactionMode == AreaSelectionInteractionMode::manualRegion)
        updateCoordinateIndicator(currentMousePosition);
    else
        hideSizeIndicator();
}

void AreaSelectionOverlayView::updateModeHint() {
    m_layers.modeHint.reset();
    const auto kind = selectionMode == SelectionMode::recording
                          ? CaptureOverlayShortcutKind::applicationRecording
                          : CaptureOverlayShortcutKind::applicationCapture;
    const auto shortcut = CaptureOverlayShortcutSettings::shortcut(m_defaults, kind);
    const bool shown = m_allowsApplicationWindowSelection &&
                       (m_interactionMode == AreaSelectionInteractionMode::applicationWindow ||
                        !isAutoWindowDetectionActive()) &&
                       shortcut && shortcut->modifiers == 0;
    if (!shown) {
        update();
        return;
    }
    const QString keys = shortcut->displayParts().join(QLatin1Char(' '));
    m_layers.modeHintText = m_interactionMode == AreaSelectionInteractionMode::applicationWindow
                                ? L10n::ScreenCapture::manualModeHint(keys)
                                : L10n::ScreenCapture::applicationModeHint(keys);
    const QFontMetricsF fm(m_overlayFont);
    const double tw = fm.horizontalAdvance(m_layers.modeHintText), th = fm.height();
    m_layers.modeHint = QRectF((width() - tw) * 0.5 - 10, 24, tw + 20, th + 12);
    update();
}

void AreaSelectionOverlayView::updateMagnifier(QPointF point) {
    if (isMouseOver())
        m_magnifier.update(point, QRectF(0, 0, width(), height()),
                           m_currentBackdropImage ? &*m_currentBackdropImage : nullptr, devicePixelRatioF());
    else
        m_magnifier.removeLayers();
    update();
}

void AreaSelectionOverlayView::updateDimLayerMask(const QRectF& rect) {
    m_layers.dimMask = rect;
}

void AreaSelectionOverlayView::updateApplicationSelectionLayers() {
    hideSizeIndicator();
    std::optional<QRectF> target;
    if (isAutoElementDetectionActive() && hoveredSmartElementRect)
        target = hoveredSmartElementRect;
    else if (hoveredWindowCandidate)
        target = hoveredWindowCandidate->target.frame;
    const QRectF bounds(0, 0, width(), height());
    const QRectF clipped = target ? CGRectMath::intersection(convertToLocalRect(*target), bounds) : QRectF();
    if (!target || CGRectMath::isNull(clipped) || CGRectMath::isEmpty(clipped)) {
        m_layers.selectionBorder.reset();
        m_layers.dimMask.reset();
        m_layers.insideOverlay.reset();
    } else {
        m_layers.selectionBorder = clipped;
        if (m_showSelectionAreaOverlay) {
            updateDimLayerMask(clipped);
            m_layers.insideOverlay.reset();
        } else {
            m_layers.dimMask.reset();
            m_layers.insideOverlay = clipped;
            updateInsideOverlayAppearance(clipped);
        }
    }
    updateModeHint();
    update();
}

std::optional<double> AreaSelectionOverlayView::calculateAverageLuminance(const QRectF& rect) const {
    return m_pixels.averageLuminance(rect, QSizeF(width(), height()));
}

void AreaSelectionOverlayView::updateInsideOverlayAppearance(const QRectF& rect) {
    const auto luma = calculateAverageLuminance(rect);
    if (!luma) {
        if (!didLogMissingLumaData) {
            didLogMissingLumaData = true;
            logWarning(DiagnosticLogCategory::capture,
                       QStringLiteral(
                           "updateInsideOverlayAppearance failed to calculate average luma (no pixel data "
                           "cached)"),
                       LogContext{{"hasPixelData", LogText::flag(m_pixels.data.has_value())},
                                  {"width", QString::number(m_pixels.width)},
                                  {"height", QString::number(m_pixels.height)}});
        }
        return;
    }
    didLogMissingLumaData = false;
    const bool next = AreaSelectionInsideTint::nextIsDark(insideOverlayIsDark, *luma);
    if (next != insideOverlayIsDark) {
        insideOverlayIsDark = next;
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("updateInsideOverlayAppearance flipped"),
                 LogContext{{"avgLuma", QString::number(*luma, 'f', 3)}, {"isDark", LogText::flag(next)}});
    }
}

QMap<QString, QString> AreaSelectionOverlayView::presentationDiagnostics() const {
    return {{"overlayBounds", overlayRectText(QRectF(0, 0, width(), height()))},
            {"overlayLayerAttached", QStringLiteral("true")},
            {"overlaySublayerCount", QString::number(9 + m_popoverLayers.size())},
            {"snapshotLayerHidden", LogText::flag(m_layers.snapshotHidden)},
            {"snapshotLayerHasContents", LogText::flag(m_currentBackdropImage.has_value())},
            {"dimLayerHidden", LogText::flag(m_layers.dimHidden)},
            {"dimLayerFrame", overlayRectText(QRectF(0, 0, width(), height()))},
            {"cursorProxyHidden", LogText::flag(!m_layers.cursorProxy)},
            {"selectionBorderHidden", LogText::flag(!m_layers.selectionBorder)},
            {"backdropImagePresent", LogText::flag(m_currentBackdropImage.has_value())},
            {"isLivePassthroughInput", LogText::flag(m_isLivePassthroughInput)},
            {"showSelectionAreaOverlay", LogText::flag(m_showSelectionAreaOverlay)}};
}

// MARK: painting

void AreaSelectionOverlayView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF bounds(0, 0, width(), height());
    // A backdrop that only feeds the magnifier is not drawn: the live screen shows through. The
    // base replaces what the last frame left, so the dim never piles up on an opaque window.
    if (!m_layers.snapshotHidden && m_currentBackdropImage && !m_currentBackdropImage->isNull()) {
        p.drawImage(bounds, *m_currentBackdropImage);
    } else {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(bounds, QColor(0, 0, 0, 1));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    for (const auto& [frame, image] : m_popoverLayers)
        p.drawImage(toPainter(frame), image);
    if (!m_layers.dimHidden && m_layers.dimHasColor) {
        QPainterPath dim;
        dim.setFillRule(Qt::OddEvenFill);
        dim.addRect(bounds);
        if (m_layers.dimMask)
            dim.addRect(toPainter(*m_layers.dimMask));
        p.fillPath(dim, dimColor);
    }
    if (m_layers.insideOverlay) {
        const QRectF r = toPainter(*m_layers.insideOverlay);
        p.fillRect(r, insideOverlayIsDark ? QColor(0, 0, 0, 31) : QColor(255, 255, 255, 38));
        p.setPen(QPen(insideOverlayIsDark ? QColor(0, 0, 0, 77) : QColor(255, 255, 255, 89), 4));
        p.drawRect(r);
    }
    if (m_layers.selectionBorder) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(toPainter(*m_layers.selectionBorder));
    }
    if (m_layers.sizeIndicator) {
        const QRectF bg = toPainter(*m_layers.sizeIndicator);
        p.setPen(Qt::NoPen);
        p.setBrush(CoordinateBubbleStyle::backgroundColor());
        p.drawRoundedRect(bg, CoordinateBubbleStyle::cornerRadius, CoordinateBubbleStyle::cornerRadius);
        const QRectF text =
            bg.adjusted(CoordinateBubbleStyle::horizontalInset, CoordinateBubbleStyle::verticalInset,
                        -CoordinateBubbleStyle::horizontalInset, -CoordinateBubbleStyle::verticalInset);
        p.setFont(CoordinateBubbleStyle::font());
        p.setPen(CoordinateBubbleStyle::shadowColor());
        p.drawText(text.translated(0.5, 0.5), Qt::AlignLeft | Qt::AlignTop, m_layers.sizeIndicatorText);
        p.setPen(CoordinateBubbleStyle::textColor());
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop, m_layers.sizeIndicatorText);
    }
    if (m_layers.modeHint) {
        const QRectF bg = toPainter(*m_layers.modeHint);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 173));
        p.drawRoundedRect(bg, 8, 8);
        p.setFont(m_overlayFont);
        p.setPen(Qt::white);
        p.drawText(bg, Qt::AlignCenter, m_layers.modeHintText);
    }
    m_magnifier.paint(p, height());
    if (m_layers.cursorProxy && m_cursorProxySourceImage)
        p.drawImage(toPainter(*m_layers.cursorProxy), *m_cursorProxySourceImage);
}

void AreaSelectionOverlayView::keyPressEvent(QKeyEvent* event) {
    const auto key = KeyEvent::fromQt(*event, ModifierDomain::systemWide);
    if (key && keyEventHandler && keyEventHandler(*key)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AreaSelectionOverlayView::keyReleaseEvent(QKeyEvent* event) {
    const auto key = KeyEvent::fromQt(*event, ModifierDomain::systemWide);
    if (key && keyEventHandler && keyEventHandler(*key)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
