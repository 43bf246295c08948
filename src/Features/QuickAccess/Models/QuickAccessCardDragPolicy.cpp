#include "QuickAccessCardDragPolicy.h"

#include <cmath>

QuickAccessCardDragIntent QuickAccessCardDragPolicy::intent(double dx) const {
    if (std::abs(dx) <= directionThreshold)
        return QuickAccessCardDragIntent::undetermined;
    return dx * dismissDirection > 0 ? QuickAccessCardDragIntent::swipeToDismiss
                                     : QuickAccessCardDragIntent::dragToApp;
}

bool QuickAccessCardDragPolicy::isPrimaryScrollGesture(double h, double v,
                                                       std::optional<QuickAccessDragScrollAxis> axis) {
    if (!std::isfinite(h) || !std::isfinite(v) || !axis)
        return false;
    if (h * h + v * v < directDragDistanceThreshold * directDragDistanceThreshold)
        return false;
    if (*axis == QuickAccessDragScrollAxis::vertical)
        return std::abs(h) * axisDominanceRatio < std::abs(v);
    return std::abs(v) * axisDominanceRatio < std::abs(h);
}

bool QuickAccessCardDragPolicy::shouldBeginDirectDrag(double h, double v,
                                                      std::optional<QuickAccessDragScrollAxis> axis) {
    if (!std::isfinite(h) || !std::isfinite(v) ||
        h * h + v * v < directDragDistanceThreshold * directDragDistanceThreshold)
        return false;
    return !isPrimaryScrollGesture(h, v, axis);
}

std::optional<double> QuickAccessTrackpadSwipeHelpers::horizontalDelta(double dx, double dy, bool precise,
                                                                       double sensitivity) {
    if (!precise || !std::isfinite(dx) || !std::isfinite(dy))
        return std::nullopt;
    if (std::abs(dx) < minimumHorizontalDelta || !(std::abs(dy) * axisDominanceRatio < std::abs(dx)))
        return std::nullopt;
    return dx * sensitivity;
}

bool QuickAccessTrackpadSwipeHelpers::shouldDismiss(double translation, double velocity) {
    return std::abs(translation) > dismissDistanceThreshold || std::abs(velocity) > dismissVelocityThreshold;
}
