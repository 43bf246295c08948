#include "Services/Annotation/CanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace CanvasGeometry {

bool same(const QList<QPointF>& a, const QList<QPointF>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            return false;
    return true;
}

std::optional<QRectF> bounds(const QList<QPointF>& points) {
    if (points.isEmpty())
        return std::nullopt;
    double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QRectF normalizedBounds(const QRectF& r, double minimumDimension) {
    QRectF s = r.normalized();
    if (s.width() < minimumDimension) {
        const double cx = s.center().x();
        s.setLeft(cx - minimumDimension / 2);
        s.setWidth(minimumDimension);
    }
    if (s.height() < minimumDimension) {
        const double cy = s.center().y();
        s.setTop(cy - minimumDimension / 2);
        s.setHeight(minimumDimension);
    }
    return s;
}

QRectF unionOf(const QRectF& a, const QRectF& b) {
    const QRectF s = a.normalized(), t = b.normalized();
    const double minX = std::min(s.left(), t.left()), minY = std::min(s.top(), t.top());
    const double maxX = std::max(s.right(), t.right()), maxY = std::max(s.bottom(), t.bottom());
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

std::optional<QRectF> boundingBox(const QPainterPath& path) {
    if (path.elementCount() == 0)
        return std::nullopt;
    QList<QPointF> points;
    points.reserve(path.elementCount());
    for (int i = 0; i < path.elementCount(); ++i)
        points.append(QPointF(path.elementAt(i)));
    return bounds(points);
}

void appendArc(QPainterPath& path, const QPointF& centre, double radius, double startAngle, double endAngle,
               bool clockwise) {
    constexpr double twoPi = 2 * std::numbers::pi;
    double sweep = endAngle - startAngle;
    if (!clockwise && sweep < 0)
        sweep = std::fmod(sweep, twoPi) + twoPi;
    if (clockwise && sweep > 0)
        sweep = std::fmod(sweep, twoPi) - twoPi;
    const QPointF start = centre + QPointF(std::cos(startAngle), std::sin(startAngle)) * radius;
    if (path.elementCount() == 0)
        path.moveTo(start);
    else
        path.lineTo(start);
    if (radius <= 0 || sweep == 0)
        return;
    // QPainterPath measures angles in degrees with y growing downward: negate both.
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    path.arcTo(box, -startAngle * 180 / std::numbers::pi, -sweep * 180 / std::numbers::pi);
}

QPointF remap(const QPointF& p, const QRectF& from, const QRectF& to) {
    const double x = from.width() == 0 ? to.left() + to.width() * 0.5
                                       : to.left() + (p.x() - from.left()) / from.width() * to.width();
    const double y = from.height() == 0 ? to.top() + to.height() * 0.5
                                        : to.top() + (p.y() - from.top()) / from.height() * to.height();
    return {x, y};
}

} // namespace CanvasGeometry
