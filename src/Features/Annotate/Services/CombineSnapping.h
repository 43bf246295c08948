#pragma once

#include <QList>
#include <QRectF>

#include <optional>

// Magnetic placement of an image dragged on the free combine canvas: it jumps beside a neighbour
// at the gap and lines up with the neighbour's near or far edge (image units, y up).
namespace CombineSnapping {

// `candidateBounds` in priority order. Nothing when no placement lies within the tolerance.
std::optional<QRectF> resolve(const QRectF& draggedBounds, const QList<QRectF>& candidateBounds, double gap,
                              double tolerance);
// The cross-axis origin that lines the dragged extent up with the candidate's.
std::optional<double> nearestAlignment(double currentMin, double currentMax, double candidateMin,
                                       double candidateMax, double tolerance);

} // namespace CombineSnapping
