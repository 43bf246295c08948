#pragma once

#include "Services/Annotation/AnnotationToolType.h"
#include "Services/Annotation/ArrowStyle.h"

#include <QPointF>
#include <QRectF>

// The Shift rule of drawing: rectangles and ovals become squares, lines and straight arrows snap
// to multiples of 45°; the end never leaves the drawing area.
namespace AnnotationDragConstraint {

QPointF constrainedEndPoint(AnnotationToolType tool, ArrowStyle arrowStyle, const QPointF& start,
                            const QPointF& end, bool shiftHeld, const QRectF& bounds);
QPointF squareEndPoint(const QPointF& start, const QPointF& end, const QRectF& bounds);
QPointF snappedLineEndPoint(const QPointF& start, const QPointF& end, const QRectF& bounds);
// The unit vector of k × 45°, k taken modulo 8.
QPointF snappedDirection(qint64 k);
double maximumLength(const QPointF& from, const QPointF& direction, const QRectF& within);
inline double signedUnit(double v) {
    return v >= 0 ? 1 : -1;
}

} // namespace AnnotationDragConstraint
