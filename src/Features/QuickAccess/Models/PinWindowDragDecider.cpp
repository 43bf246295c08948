#include "PinWindowDragDecider.h"

#include <cmath>

namespace {
bool departs(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) > PinWindowDragDecider::systemMoveTolerance ||
           std::abs(a.y() - b.y()) > PinWindowDragDecider::systemMoveTolerance;
}
} // namespace

void PinWindowDragDecider::begin(QPointF start, QPointF grabOffset, QPointF origin) {
    mode = Tracking{start, grabOffset, origin};
}

std::optional<QPointF> PinWindowDragDecider::dragged(QPointF point, QPointF currentOrigin) {
    if (auto* tracking = std::get_if<Tracking>(&mode)) {
        if (departs(currentOrigin, tracking->initialFrameOrigin)) {
            mode = Native{};
            return std::nullopt;
        }
        const QPointF d = point - tracking->startScreenPoint;
        if (d.x() * d.x() + d.y() * d.y() >= movementThreshold * movementThreshold) {
            const QPointF origin = point - tracking->grabOffset;
            mode = Manual{tracking->grabOffset, origin};
            return origin;
        }
        return std::nullopt;
    }
    if (auto* manual = std::get_if<Manual>(&mode)) {
        if (departs(currentOrigin, manual->appliedFrameOrigin)) {
            mode = Native{};
            return std::nullopt;
        }
        manual->appliedFrameOrigin = point - manual->grabOffset;
        return manual->appliedFrameOrigin;
    }
    return std::nullopt;
}
