/*
 * Stateless rules that decide from their arguments alone, so the caller keeps the last point and
 * the dim flags.
 */
#include "LivePassthroughInputLogic.h"

#include <cmath>

namespace LivePassthroughInputLogic {

bool showsDim(AreaSelectionInteractionMode mode, bool hasRevealedDim, bool isDragging,
              bool showsDimFromStart) {
    if (mode == AreaSelectionInteractionMode::applicationWindow)
        return true;
    return showsDimFromStart || hasRevealedDim || isDragging;
}

bool shouldProcessHover(QPointF newPoint, std::optional<QPointF> last, bool containingDisplayChanged) {
    if (containingDisplayChanged || !last)
        return true;
    // Each axis is tested alone: a move of (0.9, 0.9) is dropped, one of (1, 0) passes.
    return std::abs(newPoint.x() - last->x()) >= 1 || std::abs(newPoint.y() - last->y()) >= 1;
}

} // namespace LivePassthroughInputLogic
