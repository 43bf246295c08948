/*
 * Works out the panel's size and corner radius from the user's scale, the mode and the screen's
 * visible frame. Both results go through effectiveScale, so the corners shrink in step with the
 * panel.
 */
#include "HistoryFloatingLayout.h"

#include <algorithm>
#include <cmath>

double HistoryFloatingLayout::clampedScale(double scale) {
    // std::clamp would pass NaN through, and an infinite value also becomes 1.0 here, not the
    // maximum.
    if (!std::isfinite(scale))
        return 1.0;
    return std::clamp(scale, minimumScale, maximumScale);
}

QSizeF HistoryFloatingLayout::basePanelSize(HistoryFloatingPresentationMode mode) {
    return mode == HistoryFloatingPresentationMode::compact ? compactBasePanelSize : expandedBasePanelSize;
}

double HistoryFloatingLayout::baseCornerRadius(HistoryFloatingPresentationMode mode) {
    return mode == HistoryFloatingPresentationMode::compact ? compactBaseCornerRadius
                                                            : expandedBaseCornerRadius;
}

double HistoryFloatingLayout::effectiveScale(double scale, HistoryFloatingPresentationMode mode,
                                             const QRectF& visibleFrame) {
    const QSizeF base = basePanelSize(mode);
    const double inset = mode == HistoryFloatingPresentationMode::compact ? 24 : 42;
    const double fit = std::min((visibleFrame.width() - 2 * inset) / base.width(),
                                (visibleFrame.height() - 2 * inset) / base.height());
    // The floor comes last and wins over the fit. Compact at scale 1 in an 800x600 frame:
    // min(752/920, 552/316) gives about 0.82. At 500 wide the fit is 0.49, so 0.58 applies and the
    // panel exceeds its insets.
    return std::max(std::min(fit, clampedScale(scale)), smallestEffectiveScale);
}

QSizeF HistoryFloatingLayout::panelSize(double scale, HistoryFloatingPresentationMode mode,
                                        const QRectF& visibleFrame) {
    return basePanelSize(mode) * effectiveScale(scale, mode, visibleFrame);
}

double HistoryFloatingLayout::cornerRadius(double scale, HistoryFloatingPresentationMode mode,
                                           const QRectF& visibleFrame) {
    return baseCornerRadius(mode) * effectiveScale(scale, mode, visibleFrame);
}
