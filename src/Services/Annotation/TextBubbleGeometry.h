#pragma once

#include "Services/Annotation/TextPresentation.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The shapes of callout and label bubbles: text insets, corner radius, the tail that points from
// the box to a target, and the whole outline. Canvas space, y growing upward.
namespace TextBubbleGeometry {

// The side of the box a tail leaves from.
enum class TailSide { minX, maxX, minY, maxY };
// The direction the bubble outline runs along that side.
QPointF tangent(TailSide side);

struct TailGeometry {
    TailSide side;
    QPointF tip;
    QPointF baseStart;
    QPointF baseEnd;
    QPointF tangent;
    double baseHalfWidth;
};

// Horizontal and vertical inset of the text inside its box.
QSizeF contentInsets(TextPresentation presentation, double fontSize);
double cornerRadius(const QRectF& box, double fontSize);

// Outside the box beyond its minimum-y side, at about four fifths of its width.
QPointF defaultTailTarget(const QRectF& box, double fontSize);
// The requested point when both coordinates are finite, else the default target.
QPointF resolvedTailTarget(const QRectF& box, const QPointF& requested, double fontSize);
bool isDefaultTail(const QPointF& target, const QRectF& box, double fontSize);

TailSide attachmentSide(const QPointF& target, const QRectF& box);
QPointF attachmentPoint(const QPointF& target, TailSide side, const QRectF& box, double baseHalfWidth);
// Nothing for an empty box, a target inside the box, or one within 1 of its attachment point.
std::optional<TailGeometry> tailGeometry(const QRectF& box, const QPointF& requestedTarget, double fontSize);
// Appends the two tail curves; the path's current point is the tail's baseStart.
void appendTail(const TailGeometry& tail, QPainterPath& path);
// The tail alone, closed; empty when there is none.
QPainterPath tailPath(const QRectF& box, const QPointF& target, double fontSize);
// The rounded box with the tail inserted on its side; empty for an empty box.
QPainterPath bubblePath(const QRectF& box, double cornerRadius, const std::optional<QPointF>& tailTarget,
                        double fontSize);

} // namespace TextBubbleGeometry
