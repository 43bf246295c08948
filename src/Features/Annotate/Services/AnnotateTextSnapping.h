#pragma once

#include "Features/Annotate/Services/AnnotateTextLineProfile.h"

#include <QList>
#include <QPointF>
#include <QRectF>

// One highlight bar over (part of) a text line.
struct AnnotateTextSnapSegment {
    QRectF rect;
    bool operator==(const AnnotateTextSnapSegment&) const = default;
    // Drawn as a freehand highlight through these two points at this width (tripled by the
    // highlight rule), a round-capped bar fills the rectangle exactly.
    QList<QPointF> highlightPoints() const;
    double strokeWidth() const;
};

// Turns a rough highlighter drag over text into bars covering whole lines, from the first word
// touched to the last. Image points, y up.
namespace AnnotateTextSnapping {
inline constexpr double minimumDragWidth = 12;
inline constexpr double minimumSegmentWidth = 4;

// Empty when the drag does not snap.
QList<AnnotateTextSnapSegment> resolve(QPointF start, QPointF current, const QList<QPointF>& path,
                                       const AnnotateTextLineProfile& profile, double pointerTolerance,
                                       double heightScale);
} // namespace AnnotateTextSnapping
