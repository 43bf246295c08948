/*
 * Shifts both drag points by one common offset, which puts the current point on the pointer.
 */
#include "AreaSelectionMoveLogic.h"

namespace AreaSelectionMoveLogic {

std::pair<QPointF, QPointF> movedSelection(QPointF pointer, const AreaSelectionMoveAnchors& anchors) {
    const QPointF delta = pointer - anchors.anchor;
    return {anchors.originStart + delta, anchors.anchor + delta};
}

} // namespace AreaSelectionMoveLogic
