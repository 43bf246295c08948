#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Placement of a tag: a dot at the anchor and the label bubble beside it.
namespace TagLabelGeometry {

double dotRadius(double fontSize);
double labelGap(double fontSize);
QRectF dotRect(const QPointF& anchor, double fontSize);
// Vertically centred on the anchor, beyond it on the maximum-x side when trailing.
QRectF labelBounds(const QSizeF& size, const QPointF& anchor, bool trailing, double fontSize);
bool isLabelTrailing(const QPointF& anchor, const QRectF& labelBounds);
// The same label moved to the other side of the anchor.
QRectF flippedBounds(const QRectF& bounds, const QPointF& anchor, double fontSize);
// A label of the new size placed on the side the previous bounds had.
QRectF reanchoredBounds(const QRectF& bounds, const QPointF& anchor, const QRectF& previousBounds,
                        double fontSize);

} // namespace TagLabelGeometry
