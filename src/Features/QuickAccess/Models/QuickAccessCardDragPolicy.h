#pragma once

#include <optional>

enum class QuickAccessCardDragIntent { undetermined, swipeToDismiss, dragToApp, reservedForScroll };
enum class QuickAccessDragScrollAxis { horizontal, vertical };

// The thresholds that tell a mouse swipe, a file drag and a scroll apart. Points and seconds.
struct QuickAccessCardDragPolicy {
    static constexpr double directionThreshold = 30;
    static constexpr double directDragDistanceThreshold = 6;
    static constexpr double dismissDistanceThreshold = 80;
    static constexpr double dismissVelocityThreshold = 300;
    static constexpr double axisDominanceRatio = 1.35;

    // +1 or -1: the horizontal direction in which a drag is a swipe; 0 for drag-only cards.
    double dismissDirection = 1;

    QuickAccessCardDragIntent intent(double horizontalTranslation) const;
    static bool isPrimaryScrollGesture(double horizontalTranslation, double verticalTranslation,
                                       std::optional<QuickAccessDragScrollAxis> reservedScrollAxis);
    static bool shouldBeginDirectDrag(double horizontalTranslation, double verticalTranslation,
                                      std::optional<QuickAccessDragScrollAxis> reservedScrollAxis);
};

// Two-finger swipes: which scroll deltas count and when a finished swipe acts.
namespace QuickAccessTrackpadSwipeHelpers {
constexpr double dismissDistanceThreshold = 80;
constexpr double dismissVelocityThreshold = 300;
constexpr double axisDominanceRatio = 1.35;
constexpr double minimumHorizontalDelta = 0.5;

// The scaled horizontal delta of a precise, mostly horizontal scroll; none otherwise.
std::optional<double> horizontalDelta(double scrollingDeltaX, double scrollingDeltaY,
                                      bool hasPreciseScrollingDeltas, double sensitivityMultiplier);
bool shouldDismiss(double horizontalTranslation, double horizontalVelocity);
} // namespace QuickAccessTrackpadSwipeHelpers
