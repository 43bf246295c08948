/*
 * Computes where a tag's dot and label go from the anchor, the font size and the label's side. The
 * side is not stored: isLabelTrailing() derives it from existing bounds, and labelBounds() does
 * the placing for the flipping and re-anchoring functions too.
 */
#include "Services/Annotation/TagLabelGeometry.h"

#include <algorithm>

namespace TagLabelGeometry {

double dotRadius(double fontSize) {
    return std::max(0.3 * fontSize, 4.0);
}

double labelGap(double fontSize) {
    return std::max(0.5 * fontSize, 6.0);
}

QRectF dotRect(const QPointF& anchor, double fontSize) {
    const double r = dotRadius(fontSize);
    return {anchor.x() - r, anchor.y() - r, 2 * r, 2 * r};
}

// At font size 20 the gap is 6 + 10 = 16: with the anchor at x 100, a label 50 wide starts at 116
// when trailing and at 34 otherwise.
QRectF labelBounds(const QSizeF& size, const QPointF& anchor, bool trailing, double fontSize) {
    const double gap = dotRadius(fontSize) + labelGap(fontSize);
    const double x = trailing ? anchor.x() + gap : anchor.x() - gap - size.width();
    return {x, anchor.y() - size.height() / 2, size.width(), size.height()};
}

// An anchor exactly at the label's centre counts as trailing.
bool isLabelTrailing(const QPointF& anchor, const QRectF& labelBounds) {
    return anchor.x() <= labelBounds.normalized().center().x();
}

QRectF flippedBounds(const QRectF& bounds, const QPointF& anchor, double fontSize) {
    return labelBounds(bounds.normalized().size(), anchor, !isLabelTrailing(anchor, bounds), fontSize);
}

QRectF reanchoredBounds(const QRectF& bounds, const QPointF& anchor, const QRectF& previousBounds,
                        double fontSize) {
    return labelBounds(bounds.normalized().size(), anchor, isLabelTrailing(anchor, previousBounds), fontSize);
}

} // namespace TagLabelGeometry
