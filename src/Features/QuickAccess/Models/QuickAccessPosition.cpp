/*
 * Computes the resting and the offscreen top-left point of a panel for a chosen corner. Both
 * points take their height from the same helper, so a slide between them is purely horizontal.
 */
#include "QuickAccessPosition.h"

QString toRaw(QuickAccessPosition position) {
    switch (position) {
    case QuickAccessPosition::topLeft:
        return QStringLiteral("topLeft");
    case QuickAccessPosition::topRight:
        return QStringLiteral("topRight");
    case QuickAccessPosition::bottomLeft:
        return QStringLiteral("bottomLeft");
    case QuickAccessPosition::bottomRight:
        return QStringLiteral("bottomRight");
    }
    // Reached only by a value outside the four enumerators; the result is a null string.
    return {};
}

namespace QuickAccessPositions {

bool isLeftSide(QuickAccessPosition position) {
    return position == QuickAccessPosition::topLeft || position == QuickAccessPosition::bottomLeft;
}

bool isTop(QuickAccessPosition position) {
    return position == QuickAccessPosition::topLeft || position == QuickAccessPosition::topRight;
}

namespace {
double originY(QuickAccessPosition position, const QSizeF& size, const QRectF& vf, double padding) {
    // In y-down coordinates the top edge is vf.top(); a bottom corner rests `padding` above vf.bottom().
    return isTop(position) ? vf.top() + padding : vf.top() + vf.height() - size.height() - padding;
}
} // namespace

// A 200x120 panel at bottomRight of a 1920x1080 area starting at 0,0 with padding 20 lands at
// (1700, 940).
QPointF calculateOrigin(QuickAccessPosition position, const QSizeF& size, const QRectF& vf, double padding) {
    const double x =
        isLeftSide(position) ? vf.left() + padding : vf.left() + vf.width() - size.width() - padding;
    return {x, originY(position, size, vf, padding)};
}

// Padding affects only the height here; sideways the panel clears the edge by a fixed 50. A panel
// 200 wide on a 1920 wide area goes to x 1970 on the right or -250 on the left.
QPointF offscreenOrigin(QuickAccessPosition position, const QSizeF& size, const QRectF& vf, double padding) {
    const double x = isLeftSide(position) ? vf.left() - size.width() - 50 : vf.left() + vf.width() + 50;
    return {x, originY(position, size, vf, padding)};
}

} // namespace QuickAccessPositions
