/*
 * Carries points and rectangles through a quarter turn by swapping the axes and subtracting from
 * one old side, without trigonometry.
 */
#include "Features/Annotate/State/AnnotateImageRotation.h"

namespace AnnotateImageRotation {

// In a 100 × 50 image, (10, 20) goes to (20, 90) clockwise and to (30, 10) counterclockwise.
QPointF rotatePoint(const QPointF& p, const QSizeF& oldSize, bool clockwise) {
    return clockwise ? QPointF(p.y(), oldSize.width() - p.x()) : QPointF(oldSize.height() - p.y(), p.x());
}

QRectF rotateRect(const QRectF& r, const QSizeF& oldSize, bool clockwise) {
    const QRectF s = r.normalized();
    // The new origin comes from the edge that becomes the lower or left one, hence the subtracted
    // extent: (10, 20, 30 × 5) in 100 × 50 turns clockwise into (20, 60, 5 × 30).
    const QPointF origin = clockwise ? QPointF(s.y(), oldSize.width() - s.x() - s.width())
                                     : QPointF(oldSize.height() - s.y() - s.height(), s.x());
    return {origin, QSizeF(s.height(), s.width())};
}

QRectF rotateLayoutRectPreservingSize(const QRectF& r, const QSizeF& oldSize, bool clockwise) {
    const QRectF s = r.normalized();
    // Only the centre is turned: the same rectangle's (25, 22.5) goes to (22.5, 75), giving (7.5,
    // 72.5, 30 × 5).
    const QPointF m = rotatePoint(s.center(), oldSize, clockwise);
    return {m.x() - s.width() / 2, m.y() - s.height() / 2, s.width(), s.height()};
}

} // namespace AnnotateImageRotation
