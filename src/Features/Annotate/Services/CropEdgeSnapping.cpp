/*
 * Fits crop rectangles to the edges of a CropEdgeProfile in two ways. resolve() moves just the
 * sides that a handle drags, each to its nearest edge, while contentBounds() trims a whole
 * rectangle to the strongest edge found in each half. Both read rectangles as y-up, so QRectF's
 * top() serves as the lower side and bottom() as the upper one.
 */
#include "Features/Annotate/Services/CropEdgeSnapping.h"

#include <algorithm>
#include <cmath>

namespace {

bool movesMinX(CropHandle h) {
    return h == CropHandle::topLeft || h == CropHandle::left || h == CropHandle::bottomLeft;
}
bool movesMaxX(CropHandle h) {
    return h == CropHandle::topRight || h == CropHandle::right || h == CropHandle::bottomRight;
}
bool movesMinY(CropHandle h) {
    return h == CropHandle::bottomLeft || h == CropHandle::bottom || h == CropHandle::bottomRight;
}
bool movesMaxY(CropHandle h) {
    return h == CropHandle::topLeft || h == CropHandle::top || h == CropHandle::topRight;
}

struct Edges {
    double minX, maxX, minY, maxY;
};

// Among edges in [low, high), the strongest; within 1 of the best counts as a tie, which the
// edge further out wins.
std::optional<double> strongestEdge(const QList<double>& positions, const QList<double>& strengths,
                                    double low, double high, bool outermostIsMin) {
    std::optional<double> best;
    double bestStrength = 0;
    // Positions and strengths are parallel lists; a surplus in the longer one is ignored.
    const qsizetype n = std::min(positions.size(), strengths.size());
    for (qsizetype i = 0; i < n; ++i) {
        const double p = positions[i];
        const double s = strengths[i];
        if (!(p >= low && p < high))
            continue;
        if (!best) {
            best = p;
            bestStrength = s;
            continue;
        }
        if (s > bestStrength + 1) {
            best = p;
            bestStrength = s;
        } else if (std::abs(s - bestStrength) <= 1) {
            // A tie can replace the best with a slightly weaker edge. Looking for a right side,
            // strength 50 at 10 loses to strength 49.5 at 20, because 20 lies further out.
            const bool further = outermostIsMin ? p < *best : p > *best;
            if (further) {
                best = p;
                bestStrength = s;
            }
        }
    }
    return best;
}

} // namespace

namespace CropEdgeSnapping {

std::optional<double> nearestTarget(double value, const QList<double>& positions, double tolerance) {
    std::optional<double> best;
    double bestDistance = 0;
    for (double p : positions) {
        const double d = std::abs(p - value);
        if (d > tolerance)
            continue;
        if (!best || d < bestDistance) {
            best = p;
            bestDistance = d;
        }
    }
    return best;
}

QRectF resolve(CropHandle handle, const QRectF& proposed, const CropEdgeProfile& targets, double tolerance,
               double minSize) {
    if (handle == CropHandle::body)
        return proposed;
    // Normalizing first guarantees min <= max, which the size checks below rely on.
    const QRectF r = proposed.normalized();
    Edges e{r.left(), r.right(), r.top(), r.bottom()};
    // A corner handle passes two of these tests, one per axis, and each side snaps on its own.
    // With the right side at 100, minSize 20 and tolerance 5, a left side at 12 moves to an edge
    // at 10, since 10 <= 80. If the nearest edge fails the size check, no other edge is tried and
    // the side stays as proposed.
    if (movesMinX(handle))
        if (auto p = nearestTarget(e.minX, targets.verticalEdges, tolerance); p && *p <= e.maxX - minSize)
            e.minX = *p;
    if (movesMaxX(handle))
        if (auto p = nearestTarget(e.maxX, targets.verticalEdges, tolerance); p && *p >= e.minX + minSize)
            e.maxX = *p;
    if (movesMinY(handle))
        if (auto p = nearestTarget(e.minY, targets.horizontalEdges, tolerance); p && *p <= e.maxY - minSize)
            e.minY = *p;
    if (movesMaxY(handle))
        if (auto p = nearestTarget(e.maxY, targets.horizontalEdges, tolerance); p && *p >= e.minY + minSize)
            e.maxY = *p;
    return QRectF(QPointF(e.minX, e.minY), QPointF(e.maxX, e.maxY));
}

} // namespace CropEdgeSnapping

namespace CropContentAnalyzer {

std::optional<QRectF> contentBounds(const QRectF& rect, const CropEdgeProfile& profile,
                                    double minContentSize) {
    const QRectF r = rect.normalized();
    if (r.width() <= 0 || r.height() <= 0)
        return std::nullopt;
    const double midX = r.center().x();
    const double midY = r.center().y();
    // The centre splits the search so that opposite sides never compete for one edge. An edge
    // exactly on the centre belongs to the right or upper half.
    const auto left = strongestEdge(profile.verticalEdges, profile.verticalStrengths, r.left(), midX,
                                    /*outermostIsMin=*/true);
    const auto right =
        strongestEdge(profile.verticalEdges, profile.verticalStrengths, midX, r.right(), false);
    const auto bottom =
        strongestEdge(profile.horizontalEdges, profile.horizontalStrengths, r.top(), midY, true);
    const auto top =
        strongestEdge(profile.horizontalEdges, profile.horizontalStrengths, midY, r.bottom(), false);
    if (!left && !right && !bottom && !top)
        return std::nullopt;
    // A side without an edge keeps the rectangle's own position.
    const QRectF edges = QRectF(QPointF(left.value_or(r.left()), bottom.value_or(r.top())),
                                QPointF(right.value_or(r.right()), top.value_or(r.bottom())))
                             .normalized();
    const QRectF c = edges.intersected(r);
    if (c.isEmpty() || c.width() < minContentSize || c.height() < minContentSize)
        return std::nullopt;
    // Compares areas: trimming 100 x 100 to 98 x 98 removes about 4 % and yields nothing, while 95
    // x 99 removes almost 6 % and is returned.
    if (1 - (c.width() * c.height()) / (r.width() * r.height()) < 0.05)
        return std::nullopt;
    return c;
}

} // namespace CropContentAnalyzer
