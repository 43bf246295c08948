/*
 * Holds the state of an area selection over a screen and turns it into layers that paintEvent()
 * draws. Setters and hover results change m_layers, the magnifier or the stored pointer position,
 * then ask for a repaint. Points inside the view are y up and local; window and popover frames
 * come in screen coordinates and are converted with windowOrigin. The coordinate bubble, the loupe
 * and the selection highlight depend on each other's state, so their update methods also hide what
 * no longer applies.
 */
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
#include <cmath>

namespace {

QString overlayRectText(const QRectF& r) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

AreaSelectionOverlayView::AreaSelectionOverlayView(UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_defaults(defaults) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt then doesn't clear the widget before painting, so paintEvent() has to replace every pixel
    // itself. The base layer does this.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_overlayFont.setPointSizeF(12);
    m_overlayFont.setWeight(QFont::Medium);
    m_magnifier.onNeedsDisplay = [this] { update(); };
    // window() is looked up at each call, so the cursor goes to whichever top-level window holds
    // the view at that time.
    cursorSetEffect = [this](const QCursor& c) { window()->setCursor(c); };
    connect(&SmartElementQueryService::shared(), &SmartElementQueryService::elementDetected, this,
            [this](std::optional<QRectF> rect) {
                // Detection answers arrive by signal, possibly after the mode has changed or a
                // drag has begun. Such a late answer must not replace the current highlight.
                if (!isAutoElementDetectionActive() ||
                    m_interactionMode != AreaSelectionInteractionMode::manualRegion || isSelecting)
                    return;
                // An empty result is stored too, which clears the element highlighted before.
                hoveredSmartElementRect = rect;
                updateApplicationSelectionLayers();
            });
}

// Without a windowOrigin function, local and screen coordinates are the same. With an origin of
// (1920, 0), local x 80 becomes screen x 2000, and localPoint() reverses it.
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
    return AreaSelectionOverlayLayers::flipped(r, height());
}

void AreaSelectionOverlayView::setInteractionMode(AreaSelectionInteractionMode mode, bool reset) {
    // A waiting pick belongs to the mode it was made in; carried over, it could select a window
    // after the user had switched away.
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
    // Stored in every mode, so it is at hand when application mode starts later.
    m_windowSelectionSnapshot = snapshot;
    if (m_interactionMode != AreaSelectionInteractionMode::applicationWindow)
        return;
    refreshInteractionState();
    // Completes a pick that was waiting for window data. While selection is disabled or the
    // snapshot is empty, the point stays pending.
    if (pendingWindowPickPoint && m_windowSelectionSnapshot && m_selectionEnabled) {
        const QPointF point = *pendingWindowPickPoint;
        // Cleared before the delegate runs, so a delegate that sets another snapshot from its
        // callback can't trigger the same pick twice. If no window is hovered at the point, the
        // pick is dropped.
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
        // Each popover starts out as still on screen, so this call alone adds no still to the
        // layers. One appears after its ID has left this set and the layers are rebuilt.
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
        // A popover that lies wholly outside this view adds no layer.
        if (!CGRectMath::isEmpty(local))
            m_popoverLayers.emplace_back(local, c.image);
    }
    update();
}

void AreaSelectionOverlayView::setLivePassthroughInput(bool enabled) {
    m_isLivePassthroughInput = enabled;
    // The dim follows the passthrough state directly, so switching passthrough off also brings
    // back a dim hidden by showBackdropOnly().
    m_layers.dimHidden = enabled;
    if (!enabled) {
        hasLivePassthroughPointerPosition = false;
        m_layers.cursorProxy.reset();
    }
    update();
}

void AreaSelectionOverlayView::setLivePassthroughDimHidden(bool hidden) {
    // Outside passthrough the request is ignored and the dim keeps its state.
    if (m_isLivePassthroughInput) {
        m_layers.dimHidden = hidden;
        update();
    }
}

void AreaSelectionOverlayView::updateBounds(const QRectF& rect) {
    // Widget geometry is whole numbers, so the rectangle grows outward: edges at 100.4 and 200.6
    // become 100 and 201. This comes first because the calls below read width() and height().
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
    // Built from the converted image, so the brightness readings use the same pixels that are
    // drawn.
    m_pixels = AreaSelectionBackdropPixels::cache(image, backdrop.scaleFactor);
    logDebug(DiagnosticLogCategory::capture, QStringLiteral("cacheBackdropPixels completed"),
             LogContext{{"width", QString::number(m_pixels.width)},
                        {"height", QString::number(m_pixels.height)},
                        {"sourceWidth", QString::number(image.width())},
                        {"sourceHeight", QString::number(image.height())},
                        {"scale", QString::number(backdrop.scaleFactor)},
                        {"cachedBytes", QString::number(m_pixels.data ? m_pixels.data->size() : 0)}});
    // The pointer may be resting, so the loupe and the bubble are refreshed at its last known
    // position instead of waiting for a move.
    if (m_magnifier.zoom > 1)
        updateMagnifier(currentMousePosition);
    if (m_selectionEnabled)
        updateCoordinateIndicator(currentMousePosition);
    update();
}

void AreaSelectionOverlayView::clearBackdrop() {
    m_layers.snapshotHidden = true;
    // The magnifier holds its own reference to the image, so dropping the view's copy alone would
    // not free the pixels.
    m_magnifier.removeLayers();
    m_pixels = AreaSelectionBackdropPixels{};
    m_currentBackdropImage.reset();
    // At zoom 1 the loupe stays away when the next backdrop arrives, until something raises the
    // zoom again.
    m_magnifier.zoom = 1;
    update();
}

void AreaSelectionOverlayView::resetMagnifierZoomForNewSession() {
    // Starts at zoom 7 when the setting is on, otherwise at 1, which means hidden.
    m_magnifier.resetZoom(CaptureSettings::showMagnifierByDefault.read(m_defaults));
    m_magnifier.setShowsColorPanel(CaptureSettings::showMagnifierColorPanel.read(m_defaults));
    m_magnifier.setShowsCoordinatesInPanel(true);
}

void AreaSelectionOverlayView::setSelectionEnabled(bool enabled) {
    if (!enabled) {
        m_selectionEnabled = false;
        isSelecting = false;
        // Everything tied to a selection goes, while the backdrop and the dim remain. With the
        // mask gone, the dim covers the whole view again.
        m_layers.sizeIndicator.reset();
        m_layers.selectionBorder.reset();
        m_layers.insideOverlay.reset();
        m_layers.dimMask.reset();
        refreshActiveCursor();
        update();
        return;
    }
    // The pointer and hover state are set up just on the change from off to on. Enabling twice
    // must not disturb a drag in progress.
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
    // The settings are read again at each reset, so a changed preference takes effect with the
    // next selection and not in the middle of one.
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
    // Uses the colour switch and leaves dimHidden alone, as that one belongs to passthrough and
    // showBackdropOnly().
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

void AreaSelectionOverlayView::hideSizeIndicator() {
    m_layers.sizeIndicator.reset();
    // Forgetting the text makes layoutBubble() measure afresh when the bubble returns.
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
    // repaint() draws before it returns, whereas update() would wait for the event loop. A caller
    // can thus count on the bare backdrop having been painted. A hidden view has nothing to paint.
    if (isVisible())
        repaint();
}

void AreaSelectionOverlayView::layoutBubble(const QString& text, QPointF pointer) {
    // Measuring is needed just when the text changes; the position is worked out on every call, as
    // the pointer may move under the same text.
    if (text != m_lastSizeIndicatorText) {
        const QFontMetricsF fm(CoordinateBubbleStyle::font());
        const QStringList lines = text.split(QLatin1Char('\n'));
        double w = 0;
        for (const QString& l : lines)
            w = std::max(w, fm.horizontalAdvance(l));
        // The widest line sets the width. For "1280" above "720" that is the width of "1280", with
        // two line heights plus 2 for the height.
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
    // The bubble gives way to a visible selection, whose size is shown in the same place, and to
    // the loupe, whose panel can carry the coordinates.
    if (!isMouseOver() || m_interactionMode != AreaSelectionInteractionMode::manualRegion ||
        hasVisibleSelectionRect || m_magnifier.zoom > 1) {
        hideSizeIndicator();
        return;
    }
    // Counted from the top although y runs up: in a view 900 high, y 899.5 reads as 0.
    layoutBubble(QStringLiteral("%1\n%2")
                     .arg(qint64(std::trunc(point.x())))
                     .arg(qint64(std::trunc(height() - point.y()))),
                 point);
}

void AreaSelectionOverlayView::updateSizeIndicator(const QRectF& rect, std::optional<QSizeF> measuredSize) {
    // A measured size replaces the rectangle's own in the text. Fractions are cut, not rounded, so
    // 853.9 reads as 853. The bubble follows the pointer, not the rectangle.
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
    // In application mode the hint doesn't depend on window detection; in manual mode it shows
    // just while automatic window detection is off. The shortcut must exist and have no modifiers,
    // and its presence is tested before it is read.
    const bool shown = m_allowsApplicationWindowSelection &&
                       (m_interactionMode == AreaSelectionInteractionMode::applicationWindow ||
                        !isAutoWindowDetectionActive()) &&
                       shortcut && shortcut->modifiers == 0;
    if (!shown) {
        update();
        return;
    }
    const QString keys = shortcut->displayParts().join(QLatin1Char(' '));
    // The text names the mode the key leads to, not the current one.
    m_layers.modeHintText = m_interactionMode == AreaSelectionInteractionMode::applicationWindow
                                ? L10n::ScreenCapture::manualModeHint(keys)
                                : L10n::ScreenCapture::applicationModeHint(keys);
    const QFontMetricsF fm(m_overlayFont);
    const double tw = fm.horizontalAdvance(m_layers.modeHintText), th = fm.height();
    // Adds 10 points at each side and 6 above and below the text, 24 points up from the lower edge
    // because y runs up. In a view 1000 wide, a text of 180 gives x 400 and width 200.
    m_layers.modeHint = QRectF((width() - tw) * 0.5 - 10, 24, tw + 20, th + 12);
    update();
}

void AreaSelectionOverlayView::updateMagnifier(QPointF point) {
    // Without the pointer the loupe goes but its zoom stays, so it returns at the same strength.
    // The bounds start at zero, as the magnifier's sampling expects.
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
    // A detected element takes precedence over the window, so the highlight goes to the finer
    // target.
    if (isAutoElementDetectionActive() && hoveredSmartElementRect)
        target = hoveredSmartElementRect;
    else if (hoveredWindowCandidate)
        target = hoveredWindowCandidate->target.frame;
    const QRectF bounds(0, 0, width(), height());
    // The target is in screen coordinates. Clipping it to the view leaves nothing for a target on
    // another display, and the highlight is then cleared.
    const QRectF clipped = target ? CGRectMath::intersection(convertToLocalRect(*target), bounds) : QRectF();
    if (!target || CGRectMath::isNull(clipped) || CGRectMath::isEmpty(clipped)) {
        m_layers.selectionBorder.reset();
        m_layers.dimMask.reset();
        m_layers.insideOverlay.reset();
    } else {
        m_layers.selectionBorder = clipped;
        // The two styles exclude each other: either the surroundings are dimmed around a hole, or
        // the target itself is tinted. The unused one is reset, so a changed setting leaves no
        // trace of the other.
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
        // Runs on each highlight change, so the warning is logged once and allowed again after a
        // reading succeeds. Until then the last tint stays in use.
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
    // The current tint goes in along with the brightness. No repaint is requested here:
    // updateApplicationSelectionLayers() asks for one afterwards.
    const bool next = AreaSelectionInsideTint::nextIsDark(insideOverlayIsDark, *luma);
    if (next != insideOverlayIsDark) {
        insideOverlayIsDark = next;
        logDebug(DiagnosticLogCategory::capture, QStringLiteral("updateInsideOverlayAppearance flipped"),
                 LogContext{{"avgLuma", QString::number(*luma, 'f', 3)}, {"isDark", LogText::flag(next)}});
    }
}

QMap<QString, QString> AreaSelectionOverlayView::presentationDiagnostics() const {
    // The values are worked out from the state, not read from real layers. The sublayer count is a
    // fixed 9 plus the popover stills, and the dim frame is simply the view's bounds.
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

void AreaSelectionOverlayView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The sources hold pointers and references to this view's members, so they are built for this
    // one call and must not be kept.
    m_layers.paint(p, QSizeF(width(), height()),
                   {m_currentBackdropImage ? &*m_currentBackdropImage : nullptr, m_popoverLayers, dimColor,
                    insideOverlayIsDark, m_overlayFont});
    m_magnifier.paint(p, height());
    // Drawn last, so the pointer image lies above the loupe. It needs both a position and a
    // picture.
    if (m_layers.cursorProxy && m_cursorProxySourceImage)
        p.drawImage(toPainter(*m_layers.cursorProxy), *m_cursorProxySourceImage);
}

void AreaSelectionOverlayView::keyPressEvent(QKeyEvent* event) {
    const auto key = KeyEvent::fromQt(*event, ModifierDomain::systemWide);
    // The handler gets the key first. If the key can't be converted, no handler is set or the
    // handler declines, QWidget handles it, which by default passes it on to the parent.
    if (key && keyEventHandler && keyEventHandler(*key)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AreaSelectionOverlayView::keyReleaseEvent(QKeyEvent* event) {
    const auto key = KeyEvent::fromQt(*event, ModifierDomain::systemWide);
    // Releases go through the same handler as presses, so it can follow keys that act while held.
    if (key && keyEventHandler && keyEventHandler(*key)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
