/*
 * Works on standardised rectangles with double-valued edges, and marks "no rectangle" by an
 * infinite origin rather than by zero size. The functions that combine, compare or round out
 * rectangles settle the null case first, then standardise and compute on the edges.
 */
#include "CGRectMath.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kNullOrigin = std::numeric_limits<double>::infinity();
}

QRectF CGRectMath::null() {
    return QRectF(kNullOrigin, kNullOrigin, 0, 0);
}

// One infinite coordinate of either sign is enough, so a finite rectangle of zero size is empty
// but not null.
bool CGRectMath::isNull(const QRectF& r) {
    return std::isinf(r.x()) || std::isinf(r.y());
}

bool CGRectMath::isEmpty(const QRectF& r) {
    return isNull(r) || r.width() == 0 || r.height() == 0;
}

QRectF CGRectMath::intersection(const QRectF& a0, const QRectF& b0) {
    if (isNull(a0) || isNull(b0))
        return null();
    const QRectF a = standardized(a0), b = standardized(b0);
    const double x1 = std::max(a.left(), b.left());
    const double y1 = std::max(a.top(), b.top());
    const double x2 = std::min(a.right(), b.right());
    const double y2 = std::min(a.bottom(), b.bottom());
    // Exclusive maximum edges: rectangles that share only an edge do not overlap.
    if (!(x1 < x2) || !(y1 < y2))
        return null();
    return QRectF(x1, y1, x2 - x1, y2 - y1);
}

QRectF CGRectMath::unionOf(const QRectF& a, const QRectF& b) {
    if (isNull(a))
        return standardized(b);
    if (isNull(b))
        return standardized(a);
    // QRectF::united passes over an operand whose width and height are both zero, so a finite
    // point does not stretch the union.
    return standardized(a).united(standardized(b));
}

QRectF CGRectMath::integral(const QRectF& r0) {
    // Infinite edges would give infinity minus infinity, a NaN size, below.
    if (isNull(r0))
        return r0;
    const QRectF r = standardized(r0);
    const double x1 = std::floor(r.left()), y1 = std::floor(r.top());
    const double x2 = std::ceil(r.right()), y2 = std::ceil(r.bottom());
    // The size comes from the rounded edges: x 0.5 with width 1 spans 0.5 to 1.5 and becomes 0 to
    // 2, width 2.
    return QRectF(x1, y1, x2 - x1, y2 - y1);
}

bool CGRectMath::equal(const QRectF& a0, const QRectF& b0) {
    if (isNull(a0) || isNull(b0))
        return isNull(a0) && isNull(b0);
    const QRectF a = standardized(a0), b = standardized(b0);
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

bool CGRectMath::containsPoint(const QRectF& r0, const QPointF& p) {
    if (isNull(r0))
        return false;
    const QRectF r = standardized(r0);
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

double CGRectMath::round(double value) {
    return std::round(value);
}

int CGRectMath::pixelCount(double value) {
    // 0.4 gives 1 and 2.5 gives 3; the rounded value must fit an int.
    return std::max(1, int(std::round(value)));
}
