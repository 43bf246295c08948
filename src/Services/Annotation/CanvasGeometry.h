#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <cmath>
#include <optional>

// Small geometry helpers of the annotation model. All of it works in the canvas space: image
// points, y growing upward. Paths built here keep that space; the renderer flips them once.
namespace CanvasGeometry {

// Exact comparisons: Qt's operator== on points and rectangles is fuzzy, but an edit of a stored
// coordinate must never compare equal to the original.
inline bool same(const QPointF& a, const QPointF& b) {
    return a.x() == b.x() && a.y() == b.y();
}
inline bool same(const std::optional<QPointF>& a, const std::optional<QPointF>& b) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}
bool same(const QList<QPointF>& a, const QList<QPointF>& b);
inline bool same(const QRectF& a, const QRectF& b) {
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}
inline bool same(const std::optional<QRectF>& a, const std::optional<QRectF>& b) {
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

inline double length(const QPointF& v) {
    return std::hypot(v.x(), v.y());
}
inline double dot(const QPointF& a, const QPointF& b) {
    return a.x() * b.x() + a.y() * b.y();
}

// The standardized smallest rectangle holding the points (it may have zero width or height);
// nothing for no points.
std::optional<QRectF> bounds(const QList<QPointF>& points);
// Standardized, then each side widened to at least `minimumDimension` about its centre.
QRectF normalizedBounds(const QRectF& r, double minimumDimension = 1);
// The union of two rectangles that may have zero width or height (QRectF::united drops those).
QRectF unionOf(const QRectF& a, const QRectF& b);
// `r` grown by `amount` on every side.
inline QRectF grown(const QRectF& r, double amount) {
    return r.adjusted(-amount, -amount, amount, amount);
}
// The box of a path's points (control points included, as the canvas expects of a hit area).
// Nothing for an empty path.
std::optional<QRectF> boundingBox(const QPainterPath& path);

// Appends a circular arc in y-up angles: the point at angle a is centre + r(cos a, sin a);
// `clockwise` false sweeps the angle upward from `startAngle` to `endAngle`. A line joins the
// current point to the start of the arc.
void appendArc(QPainterPath& path, const QPointF& centre, double radius, double startAngle, double endAngle,
               bool clockwise);

// Proportional mapping of a point from one rectangle to another; a zero width (height) of the
// old rectangle puts x (y) at the new rectangle's centre.
QPointF remap(const QPointF& p, const QRectF& from, const QRectF& to);

} // namespace CanvasGeometry
