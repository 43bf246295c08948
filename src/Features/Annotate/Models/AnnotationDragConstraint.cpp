/*
 * Moves the end point of a drag while Shift is held. constrainedEndPoint picks the rule by tool
 * and passes on a normalized drawing area, which the helpers need because they take left and top
 * as the smaller edges. Without Shift, or for a tool without a rule, the end comes back as given,
 * not clamped.
 */
#include "Features/Annotate/Models/AnnotationDragConstraint.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Services/Annotation/CanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace AnnotationDragConstraint {

QPointF constrainedEndPoint(AnnotationToolType tool, ArrowStyle arrowStyle, const QPointF& start,
                            const QPointF& end, bool shiftHeld, const QRectF& bounds) {
    if (!shiftHeld)
        return end;
    const QRectF area = bounds.normalized();
    switch (tool) {
    case AnnotationToolType::rectangle:
    case AnnotationToolType::filledRectangle:
    case AnnotationToolType::oval:
        return squareEndPoint(start, end, area);
    case AnnotationToolType::line:
        return snappedLineEndPoint(start, end, area);
    case AnnotationToolType::arrow:
        return arrowStyle == ArrowStyle::straight ? snappedLineEndPoint(start, end, area) : end;
    default:
        return end;
    }
}

QPointF squareEndPoint(const QPointF& start, const QPointF& end, const QRectF& bounds) {
    const QPointF d = end - start;
    const double side = std::max(std::abs(d.x()), std::abs(d.y()));
    if (side == 0)
        return end;
    // An axis without movement borrows the other's direction, so a drag straight left by 30 gives
    // a square up and to the left.
    const double sx = signedUnit(d.x() != 0 ? d.x() : d.y());
    const double sy = signedUnit(d.y() != 0 ? d.y() : d.x());
    const double rx = sx > 0 ? bounds.right() - start.x() : start.x() - bounds.left();
    const double ry = sy > 0 ? bounds.bottom() - start.y() : start.y() - bounds.top();
    // From (10, 10) to (40, 25) in an area of 100 by 30 at the origin, side is 30 but only 20 is
    // left below, so the end is (30, 30). A start outside the area gives no negative side.
    const double s = std::min({std::max(ry, 0.0), std::max(rx, 0.0), side});
    return {start.x() + sx * s, start.y() + sy * s};
}

QPointF snappedLineEndPoint(const QPointF& start, const QPointF& end, const QRectF& bounds) {
    const QPointF d = end - start;
    const double l = CanvasGeometry::length(d);
    if (l == 0)
        return start;
    const auto k = static_cast<qint64>(CGRectMath::round(std::atan2(d.y(), d.x()) / (std::numbers::pi / 4)));
    const QPointF u = snappedDirection(k);
    return start + u * std::min(l, maximumLength(start, u, bounds));
}

// The table holds exact zeros where sine and cosine could leave tiny remainders; maximumLength
// relies on them to ignore the axis that does not move.
QPointF snappedDirection(qint64 k) {
    constexpr double a = 0.7071067811865475;
    static constexpr QPointF table[8] = {{1, 0},  {a, a},   {0, 1},  {-a, a},
                                         {-1, 0}, {-a, -a}, {0, -1}, {a, -a}};
    // The mask also folds negative k: -1 becomes 7, which is 45° up and to the right.
    return table[k & 7];
}

double maximumLength(const QPointF& from, const QPointF& u, const QRectF& b) {
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    const double lx = u.x() > 0   ? (b.right() - from.x()) / u.x()
                      : u.x() < 0 ? (b.left() - from.x()) / u.x()
                                  : unbounded;
    const double ly = u.y() > 0   ? (b.bottom() - from.y()) / u.y()
                      : u.y() < 0 ? (b.top() - from.y()) / u.y()
                                  : unbounded;
    return std::max(std::min(lx, ly), 0.0);
}

} // namespace AnnotationDragConstraint
