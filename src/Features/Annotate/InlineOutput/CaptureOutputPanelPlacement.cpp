/*
 * Computes a panel rectangle by trying positions around the captured one and then clamping the
 * winner into the usable area.
 */
#include "CaptureOutputPanelPlacement.h"

#include <algorithm>

namespace CaptureOutputPanelPlacement {

// With a size of 300 x 200, a capture at (100, 500) of 400 x 300 and bounds of 1440 x 900 from the
// origin, x is 500 + 8 = 508 and y is 800 - 200 = 600, which fits.
QRectF frame(QSizeF size, const QRectF& beside, const QRectF& bounds) {
    const QRectF area = bounds.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    const double width = std::min(area.width(), size.width());
    const double height = std::min(area.height(), size.height());
    // y-up: a rectangle's top edge is its largest y (QRectF's bottom()).
    const double besideTop = beside.y() + beside.height();
    const double y = besideTop - height;
    const auto fitsHorizontally = [&](double x) {
        return x >= area.x() && x + width <= area.x() + area.width();
    };

    QPointF origin(beside.x() + beside.width() + gap, y);
    if (!fitsHorizontally(origin.x())) {
        const double leftX = beside.x() - gap - width;
        const double belowY = beside.y() - gap - height;
        if (fitsHorizontally(leftX))
            origin = QPointF(leftX, y);
        else if (belowY >= area.y())
            origin = QPointF(beside.x(), belowY);
    }
    // The width was already cut to the area's, so both limits can hold together.
    const double x = std::min(std::max(origin.x(), area.x()), area.x() + area.width() - width);
    const double clampedY = std::min(std::max(origin.y(), area.y()), area.y() + area.height() - height);
    return QRectF(x, clampedY, width, height);
}

} // namespace CaptureOutputPanelPlacement
