#pragma once

#include <QRectF>
#include <QSizeF>

// Rectangle rules of the capture engine's geometry, on QRectF:
// - a rectangle is standardised (negative sizes flipped) before any rule applies;
// - edges at the maximum are exclusive, so rectangles that only touch do not intersect;
// - the intersection of disjoint rectangles is the null rectangle (empty and flagged null);
// - integral() takes the floor of the minimum and the ceiling of the maximum;
// - rounding takes halves away from zero.
class CGRectMath {
public:
    static QRectF standardized(const QRectF& r) { return r.normalized(); }
    static QRectF null();
    static bool isNull(const QRectF& r);
    // Null, or zero width or height.
    static bool isEmpty(const QRectF& r);
    static QRectF intersection(const QRectF& a, const QRectF& b);
    static bool intersects(const QRectF& a, const QRectF& b) { return !isNull(intersection(a, b)); }
    static QRectF unionOf(const QRectF& a, const QRectF& b);
    static QRectF integral(const QRectF& r);
    // Exact comparison of the standardised rectangles (null equals only null).
    static bool equal(const QRectF& a, const QRectF& b);
    static bool containsPoint(const QRectF& r, const QPointF& p);
    static double area(const QRectF& r) { return isNull(r) ? 0 : r.width() * r.height(); }

    // Nearest integer, halves away from zero.
    static double round(double value);
    // round() clamped to at least 1: the rule for every pixel count.
    static int pixelCount(double value);
};
