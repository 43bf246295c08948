#pragma once

#include "AreaSelectionBackdrop.h"

#include <QPointF>
#include <optional>

// The decision rules of live passthrough, where the pointer works on the real screen while the
// overlay draws its own crosshair.
namespace LivePassthroughInputLogic {

// Dimmed from the start in window picking; in a manual region only with the overlay setting,
// once the dim was revealed, or while dragging.
bool showsDim(AreaSelectionInteractionMode interactionMode, bool hasRevealedDim, bool isDragging,
              bool showsDimFromStart);

// Moves of less than one point on the same display are dropped.
bool shouldProcessHover(QPointF newPoint, std::optional<QPointF> lastProcessedPoint,
                        bool containingDisplayChanged);

} // namespace LivePassthroughInputLogic
