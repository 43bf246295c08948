#pragma once

#include <QPointF>
#include <utility>

// Where a rectangle being dragged out stood when the Space bar went down: the whole rectangle
// follows the pointer from there while the key is held.
struct AreaSelectionMoveAnchors {
    QPointF originStart; // the drag's start point when moving began
    QPointF anchor;      // the drag's current point when moving began

    bool operator==(const AreaSelectionMoveAnchors&) const = default;
};

namespace AreaSelectionMoveLogic {

// The drag's new (start, current): both moved by the pointer's travel since the anchor, so the
// rectangle keeps its size.
std::pair<QPointF, QPointF> movedSelection(QPointF pointer, const AreaSelectionMoveAnchors& anchors);

} // namespace AreaSelectionMoveLogic
