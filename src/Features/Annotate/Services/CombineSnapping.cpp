/*
 * Snaps a dragged rectangle to a place beside one of its neighbours. resolve() tries four
 * placements per candidate and keeps the one that needs the smallest move along the snapping axis,
 * while nearestAlignment() supplies the other coordinate or leaves it as dragged.
 */
#include "Features/Annotate/Services/CombineSnapping.h"

#include <cmath>

namespace CombineSnapping {

std::optional<double> nearestAlignment(double currentMin, double currentMax, double candidateMin,
                                       double candidateMax, double tolerance) {
    const double dMax = std::abs(currentMax - candidateMax);
    const double dMin = std::abs(currentMin - candidateMin);
    if (std::min(dMax, dMin) > tolerance)
        return std::nullopt;
    // When the far edges are closer, the origin is set back by the dragged length. Dragged 12 to
    // 52 against 0 to 50 with tolerance 5 gives dMax 2 and dMin 12, hence 50 - 40 = 10.
    return dMax < dMin ? candidateMax - (currentMax - currentMin) : candidateMin;
}

std::optional<QRectF> resolve(const QRectF& dragged, const QList<QRectF>& candidateBounds, double gap,
                              double tolerance) {
    const double g = std::max(gap, 0.0);
    std::optional<QPointF> best;
    double bestDistance = 0;
    const auto consider = [&](double d, QPointF origin) {
        if (d > tolerance)
            return;
        // The strict comparison lets the earlier candidate win a tie.
        if (!best || d < bestDistance) {
            best = origin;
            bestDistance = d;
        }
    };
    for (const QRectF& c : candidateBounds) {
        const double alignedY =
            nearestAlignment(dragged.top(), dragged.bottom(), c.top(), c.bottom(), tolerance)
                .value_or(dragged.y());
        const double alignedX =
            nearestAlignment(dragged.left(), dragged.right(), c.left(), c.right(), tolerance)
                .value_or(dragged.x());
        const double leftX = c.left() - g - dragged.width();
        const double rightX = c.right() + g;
        // With y up, top() is the lower edge, so subtracting from it goes below the neighbour.
        const double belowY = c.top() - g - dragged.height();
        const double aboveY = c.bottom() + g;
        consider(std::abs(dragged.x() - leftX), {leftX, alignedY});
        consider(std::abs(dragged.x() - rightX), {rightX, alignedY});
        consider(std::abs(dragged.y() - belowY), {alignedX, belowY});
        consider(std::abs(dragged.y() - aboveY), {alignedX, aboveY});
    }
    if (!best)
        return std::nullopt;
    // std::round halves away from zero.
    return QRectF(std::round(best->x()), std::round(best->y()), dragged.width(), dragged.height());
}

} // namespace CombineSnapping
