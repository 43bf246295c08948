#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The geometry of a quarter turn of the image, in image points with y growing upward.
// W × H is the size before the turn; afterwards the image is H wide and W high.
namespace AnnotateImageRotation {

QPointF rotatePoint(const QPointF& p, const QSizeF& oldSize, bool clockwise);
// The bounding box of the turned rectangle (standardized first).
QRectF rotateRect(const QRectF& r, const QSizeF& oldSize, bool clockwise);
// The box moves with the image but keeps its size and stays upright.
QRectF rotateLayoutRectPreservingSize(const QRectF& r, const QSizeF& oldSize, bool clockwise);

} // namespace AnnotateImageRotation
