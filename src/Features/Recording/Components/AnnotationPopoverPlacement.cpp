/*
 * Computes the popover's position from the bar's geometry, with no state of its own. `place` picks
 * the edge first, since the vertical position depends on it, then derives the arrow's offset from
 * the clamped horizontal position. `clampedX` and `frameOn` serve both the fit test and the final
 * placement, so the frame tested is the frame used.
 */
#include "AnnotationPopoverPlacement.h"

#include <algorithm>

namespace AnnotationPopoverPlacement {

namespace {

QRectF frameOn(const Anchor& anchor, const QSizeF& size, AnnotationPopoverArrowEdge edge, double x) {
    // For a bar from y 100 to 144 and a popover 200 high, `bottom` gives 144 + 6 = 150 and `top`
    // gives 100 - 200 - 6 = -106.
    const double y = edge == AnnotationPopoverArrowEdge::bottom
                         ? anchor.chrome.bottom() + popoverGap
                         : anchor.chrome.top() - size.height() - popoverGap;
    return QRectF(QPointF(x, y), size);
}

double clampedX(const Anchor& anchor, const QSizeF& size) {
    double x = anchor.chrome.left() + anchor.buttonCenterX - size.width() / 2;
    if (anchor.screen) {
        const QRectF& v = *anchor.screen;
        // A popover wider than the screen starts at its left margin.
        x = std::max(v.left() + screenMargin, std::min(v.right() - size.width() - screenMargin, x));
    }
    return x;
}

} // namespace

// In y-up points a QRectF's top() is its lower edge and bottom() its upper one.
AnnotationPopoverArrowEdge arrowEdge(const Anchor& anchor, const QSizeF& windowSize) {
    if (!anchor.screen)
        return AnnotationPopoverArrowEdge::top;
    const QRectF& v = *anchor.screen;
    if (anchor.recordedRect && !anchor.recordedRect->isEmpty()) {
        const QRectF& r = *anchor.recordedRect;
        const bool rectIsAbove = r.center().y() > anchor.chrome.center().y();
        const auto away = rectIsAbove ? AnnotationPopoverArrowEdge::top : AnnotationPopoverArrowEdge::bottom;
        const QRectF frame = frameOn(anchor, windowSize, away, clampedX(anchor, windowSize));
        // Tests the height only; the width is already clamped. When the preferred side does not
        // fit, the choice falls to the half of the screen, without another fit test.
        if (frame.top() >= v.top() && frame.bottom() <= v.bottom())
            return away;
    }
    return v.center().y() < anchor.chrome.center().y() ? AnnotationPopoverArrowEdge::top
                                                       : AnnotationPopoverArrowEdge::bottom;
}

Placement place(const Anchor& anchor, const QSizeF& windowSize) {
    Placement p;
    p.edge = arrowEdge(anchor, windowSize);
    const double x = clampedX(anchor, windowSize);
    // Makes up for the clamping, so that the arrow still points at the button: a button at 150
    // with the popover moved from 0 to 10 gives 140.
    p.arrowCenterX = anchor.chrome.left() + anchor.buttonCenterX - x;
    p.origin = frameOn(anchor, windowSize, p.edge, x).topLeft();
    return p;
}

std::optional<QPointF> defaultOrigin(const std::optional<QRectF>& mainScreen, const QSizeF& windowSize) {
    if (!mainScreen)
        return std::nullopt;
    return QPointF(mainScreen->center().x() - windowSize.width() / 2, mainScreen->top() + defaultBottomInset);
}

double clampedTipX(double arrowCenterX, double width, double cornerRadius) {
    // With a radius of 12 and a width of 200 the tip stays within 20 to 180. On a body too narrow
    // for both limits the left one wins.
    return std::max(cornerRadius + arrowHeight, std::min(width - cornerRadius - arrowHeight, arrowCenterX));
}

} // namespace AnnotationPopoverPlacement
