/*
 * Flips y about the primary monitor's bottom edge in root coordinates and shifts x by its left
 * edge. Points and rectangles share that baseline.
 */
#include "ScreenSpace.h"

QPointF ScreenSpace::toRoot(const QPointF& global) const {
    return {global.x() + m_primary.x(), baseline() - global.y()};
}

QPointF ScreenSpace::fromRoot(const QPointF& root) const {
    return {root.x() - m_primary.x(), baseline() - root.y()};
}

QRectF ScreenSpace::toRoot(const QRectF& global) const {
    const QRectF r = global.normalized();
    // The top edge in root is the maximum y in global: with baseline 1080, y 100 and height 50
    // give 930.
    return {r.x() + m_primary.x(), baseline() - (r.y() + r.height()), r.width(), r.height()};
}

QRectF ScreenSpace::fromRoot(const QRectF& root) const {
    const QRectF r = root.normalized();
    return {r.x() - m_primary.x(), baseline() - (r.y() + r.height()), r.width(), r.height()};
}

bool ScreenSpace::holdsPointer(const QRectF& frame, const QPointF& global) {
    const QRectF r = frame.normalized();
    return global.x() >= r.left() && global.x() < r.right() && global.y() > r.top() &&
           global.y() <= r.bottom();
}

QTransform ScreenSpace::yUpTransform(qreal height) {
    // Maps y to height - y.
    return QTransform(1, 0, 0, -1, 0, height);
}
