// The editor page, zoom levels and percentages, and the pan of the zoomed canvas.
#include "Features/Annotate/State/AnnotateViewportState.h"

#include <algorithm>
#include <cmath>

namespace {
// Lower bound of each zoom clamp below; the upper bound is at least 4, so the range stays valid.
constexpr double minimumZoom = 0.25;
// Both the tolerance for comparing scales and the smallest fit scale used as a divisor.
constexpr double scaleEpsilon = 0.0001;
} // namespace

void AnnotateViewportState::setEditorMode(AnnotateEditorMode mode) {
    m_editorMode = mode;
    Q_EMIT editorModeChanged();
}

void AnnotateViewportState::setShowSidebar(bool show) {
    m_showSidebar = show;
    Q_EMIT showSidebarChanged();
}

void AnnotateViewportState::toggleSidebarVisibility() {
    // Preview leaves the stored sidebar choice as it was and sends no signal.
    if (m_editorMode == AnnotateEditorMode::preview)
        return;
    setShowSidebar(!m_showSidebar);
}

void AnnotateViewportState::setZoomLevel(double zoom) {
    m_zoomLevel = std::clamp(zoom, minimumZoom, effectiveMaximumZoomLevel());
    Q_EMIT zoomLevelChanged();
}

void AnnotateViewportState::setCanvasPanningMode(bool on) {
    m_isCanvasPanningMode = on;
    Q_EMIT canvasPanningModeChanged();
}

// The inverse of the fit scale is the zoom that displays 100 percent, kept between 4 and 16: a fit
// of 0.5 gives 2, raised to 4; 0.1 gives 10; 0.05 gives 20, cut to 16.
double AnnotateViewportState::effectiveMaximumZoomLevel() const {
    if (m_fitScale > 0)
        return std::min(std::max(1 / m_fitScale, 4.0), 16.0);
    return 4;
}

void AnnotateViewportState::updateViewportMetrics(const QSizeF& containerSize, const QSizeF& baseCanvasSize,
                                                  double fitScale) {
    const double scale = std::max(fitScale, scaleEpsilon);
    // Compared before the fields are overwritten. A resized container alone sends no metrics
    // signal but still counts as a change, because the pan limits depend on it.
    const bool unchanged = containerSize == m_canvasContainerSize &&
                           baseCanvasSize == m_baseCanvasDisplaySize &&
                           std::abs(scale - m_fitScale) <= scaleEpsilon;
    m_canvasContainerSize = containerSize;
    bool metricsChanged = false;
    if (baseCanvasSize != m_baseCanvasDisplaySize) {
        m_baseCanvasDisplaySize = baseCanvasSize;
        metricsChanged = true;
    }
    // Smaller differences are not stored, so slow drift is measured against the last accepted
    // scale and takes effect once it adds up.
    if (std::abs(scale - m_fitScale) > scaleEpsilon) {
        m_fitScale = scale;
        metricsChanged = true;
    }
    if (metricsChanged)
        Q_EMIT viewportMetricsChanged();
    if (unchanged)
        return;
    // A larger fit scale can lower the maximum: zoom 10 at a fit of 0.1 becomes 4 when the fit
    // grows to 0.5.
    const double clamped = std::clamp(m_zoomLevel, minimumZoom, effectiveMaximumZoomLevel());
    if (std::abs(clamped - m_zoomLevel) > scaleEpsilon)
        setZoomLevel(clamped);
    else
        resetPanIfNeeded();
}

QList<int> AnnotateViewportState::zoomMenuPresetPercents() const {
    const int product = static_cast<int>(std::floor(effectiveMaximumZoomLevel() * m_fitScale * 100));
    // Integer division rounds down to a multiple of 25. A fit of 0.45 with maximum zoom 4 reaches
    // 180 percent, so 175 is appended after the 150 preset.
    const int m = std::max(product / 25 * 25, 25);
    QList<int> result;
    for (int p : {25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 800, 1200, 1600})
        if (p <= m)
            result.append(p);
    if (result.isEmpty() || result.last() < m)
        result.append(m);
    return result;
}

// At a fit of 0.5, 100 percent needs zoom 2. The clamp can miss the request: 25 percent at a fit
// of 2 would need 0.125, gets 0.25 and displays 50.
double AnnotateViewportState::zoomLevelForDisplayedPercent(int percent) const {
    return std::clamp(percent / 100.0 / std::max(m_fitScale, scaleEpsilon), minimumZoom,
                      effectiveMaximumZoomLevel());
}

double AnnotateViewportState::actualPixelZoomLevel() const {
    if (!(m_fitScale > 0))
        return 1;
    return std::clamp(1 / m_fitScale, minimumZoom, effectiveMaximumZoomLevel());
}

int AnnotateViewportState::currentDisplayedZoomPercent() const {
    return static_cast<int>(std::round(m_fitScale * m_zoomLevel * 100));
}

// Half the excess on each axis, as for a centred canvas: a base 1000 wide at zoom 2 in a container
// 1200 wide overflows by 400 per side. Sizes not yet positive give no overflow.
QSizeF AnnotateViewportState::panOverflow(double zoom) const {
    const QSizeF container = m_canvasContainerSize, base = m_baseCanvasDisplaySize;
    if (!(container.width() > 0 && container.height() > 0 && base.width() > 0 && base.height() > 0))
        return {0, 0};
    return {std::max((base.width() * zoom - container.width()) / 2, 0.0),
            std::max((base.height() * zoom - container.height()) / 2, 0.0)};
}

bool AnnotateViewportState::canPanInteractively() const {
    const QSizeF o = panOverflow(m_zoomLevel);
    // An overflow of half a unit or less does not count as pannable.
    return o.width() > 0.5 || o.height() > 0.5;
}

void AnnotateViewportState::clampPanOffset() {
    const QSizeF o = panOverflow(m_zoomLevel);
    if (!(o.width() > 0) && !(o.height() > 0)) {
        m_panOffset = {0, 0};
        Q_EMIT panOffsetChanged();
        return;
    }
    // Each overflowing axis may move a tenth of the container beyond the canvas edge.
    const double sx = o.width() > 0 ? m_canvasContainerSize.width() * 0.1 : 0;
    const double sy = o.height() > 0 ? m_canvasContainerSize.height() * 0.1 : 0;
    // With overflow 400 and container width 1200 the limit is 520 either way; an axis without
    // overflow has limit 0 and is centred again.
    m_panOffset.setWidth(std::clamp(m_panOffset.width(), -(o.width() + sx), o.width() + sx));
    Q_EMIT panOffsetChanged();
    m_panOffset.setHeight(std::clamp(m_panOffset.height(), -(o.height() + sy), o.height() + sy));
    Q_EMIT panOffsetChanged();
}

void AnnotateViewportState::pan(const QSizeF& delta) {
    if (!canPanInteractively()) {
        m_panOffset = {0, 0};
        Q_EMIT panOffsetChanged();
        return;
    }
    // The raw delta is added and signalled first, so listeners can briefly see an offset beyond
    // the limits that the final clamp enforces.
    m_panOffset.rwidth() += delta.width();
    Q_EMIT panOffsetChanged();
    m_panOffset.rheight() += delta.height();
    Q_EMIT panOffsetChanged();
    clampPanOffset();
}

void AnnotateViewportState::resetPanIfNeeded() {
    if (!canPanInteractively()) {
        m_panOffset = {0, 0};
        Q_EMIT panOffsetChanged();
        // Unlike a refused pan, this also leaves panning mode, since the canvas now fits.
        setCanvasPanningMode(false);
        return;
    }
    clampPanOffset();
}
