/*
 * Fits the toolbar to the selection first, then fits the properties bar to the finished toolbar
 * frame. Horizontal and vertical positions are clamped to the area left by the screen padding and
 * the insets, and widths shrink to that area. All results depend on the arguments alone, so the
 * same input gives an equal placement that callers can compare.
 */
#include "InlineAreaControlGeometry.h"

#include "InlineAreaLayout.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <algorithm>
#include <cmath>

namespace InlineAreaControlGeometry {
namespace {

// Returns `lo` when the range is empty, as happens when an item is larger than its area.
// std::clamp would be undefined there.
double clamped(double v, double lo, double hi) {
    return lo <= hi ? std::min(std::max(v, lo), hi) : lo;
}

double clampedX(double x, double width, const QSizeF& container, const InlineAreaControlInsets& insets) {
    const double P = InlineAreaLayout::screenPadding;
    return clamped(x, P + insets.leading, container.width() - (P + insets.trailing) - width);
}

double availableWidth(const QSizeF& container, const InlineAreaControlInsets& insets) {
    const double P = InlineAreaLayout::screenPadding;
    return std::max(container.width() - (P + insets.leading) - (P + insets.trailing), 0.0);
}

} // namespace

// Accepts a selection dragged in any direction, as it is normalized first. T and B are the highest
// and lowest edges a control may touch: a height of 1000 without insets gives 16 and 984.
InlineAreaControlPlacement placement(const QRectF& selection, const QSizeF& containerSize,
                                     bool showsProperties, double propertiesContentWidth,
                                     const InlineAreaControlInsets& insets, double toolbarContentWidth,
                                     std::optional<double> propertiesAnchorX) {
    using namespace InlineAreaLayout;
    const double g = selectionGap, h = toolbarHeight, pg = propertiesGap, ph = propertiesHeight;
    const double T = screenPadding + insets.top;
    const double B = containerSize.height() - (screenPadding + insets.bottom);
    const QRectF s = selection.normalized();
    const double available = availableWidth(containerSize, insets);
    const double w = std::min(available, toolbarContentWidth);

    InlineAreaControlPlacement result;
    double y = 0;
    double aim = 0;
    if (s.bottom() + g + h <= B) {
        y = s.bottom() + g;
        aim = s.right();
        result.toolbarSide = InlineAreaToolbarSide::below;
    } else if (T <= s.top() - g - h) {
        y = s.top() - g - h;
        aim = s.right();
        result.toolbarSide = InlineAreaToolbarSide::above;
    } else {
        // Neither outer side has room, so the toolbar sits within the selection, one gap in from
        // its bottom and right edges.
        y = s.bottom() - g - h;
        aim = s.right() - g;
        result.toolbarSide = InlineAreaToolbarSide::inside;
    }
    // Lines up the toolbar's right edge with the aim, then shifts it back if it leaves the usable
    // width.
    const double x = clampedX(aim - w, w, containerSize, insets);
    y = clamped(y, T, B - h);
    result.toolbarFrame = QRectF(x, y, w, h);

    // The side is still reported without a bar, while propertiesFrame stays empty and caretX stays
    // 0.
    if (!showsProperties) {
        result.propertiesBelow = result.toolbarSide != InlineAreaToolbarSide::above;
        return result;
    }
    // A width of zero or less counts as not yet measured and takes the default.
    const double cw = propertiesContentWidth > 0 ? propertiesContentWidth : defaultPropertiesWidth;
    const double belowY = result.toolbarFrame.bottom() + pg;
    const double aboveY = result.toolbarFrame.top() - pg - ph;
    const bool fitsBelow = belowY + ph <= B;
    const bool fitsAbove = T <= aboveY;
    // A toolbar above the selection keeps the bar above unless only below fits. Otherwise the bar
    // goes below, also when neither side fits, and the clamp on barY then pulls it into range.
    const bool below = result.toolbarSide == InlineAreaToolbarSide::above ? (!fitsAbove && fitsBelow)
                                                                          : (fitsBelow || !fitsAbove);
    const double pw = std::min(available, cw);
    // The anchor is an offset from the toolbar's left edge; without one the bar centres on the
    // toolbar.
    const double anchor = result.toolbarFrame.left() + propertiesAnchorX.value_or(w / 2);
    const double barX = clampedX(anchor - pw / 2, pw, containerSize, insets);
    const double barY = clamped(below ? belowY : aboveY, T, B - ph);
    const double margin = QuorScreenshotTheme::panelCornerRadius + caretWidth / 2;
    // The caret keeps pointing at the anchor after the bar was shifted. With an anchor at 150 and
    // a 320-wide bar, barX goes from -10 to 16 and the caret to 134. The margin keeps it off the
    // rounded corners.
    result.caretX = clamped(anchor - barX, margin, pw - margin);
    result.propertiesFrame = QRectF(barX, barY, pw, ph);
    result.propertiesBelow = below;
    return result;
}

// Without a top inset, a toolbar at y 16 gets its tooltips below, as 34 points are needed above
// it.
InlineAreaEdge toolbarTooltipEdge(const QRectF& toolbarFrame, const InlineAreaControlInsets& insets) {
    return toolbarFrame.top() - insets.top >= InlineAreaLayout::tooltipClearance ? InlineAreaEdge::top
                                                                                 : InlineAreaEdge::bottom;
}

// In a container 1000 high without insets, the menu turns upward once the bar's bottom passes 744.
bool propertiesMenuOpensUpward(const InlineAreaControlPlacement& placement, const QSizeF& containerSize,
                               const InlineAreaControlInsets& insets) {
    if (!placement.propertiesFrame || !placement.propertiesBelow)
        return true;
    return containerSize.height() - (insets.bottom + InlineAreaLayout::screenPadding) <
           placement.propertiesFrame->bottom() + InlineAreaLayout::fontMenuHeight;
}

// Rounding comes before the comparison: 319.6 against a stored 320 is no change, while 320.2 gives
// 321. Zero and negative widths are dropped, so they cannot replace a good stored value.
std::optional<double> measuredWidthChange(double reported, double stored) {
    const double w = std::ceil(reported);
    if (w > 0 && std::abs(w - stored) > 0.5)
        return w;
    return std::nullopt;
}

} // namespace InlineAreaControlGeometry
