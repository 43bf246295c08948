#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// The direction of a card swipe; a positive horizontal translation is `right`.
enum class QuickAccessSwipeDirection { left, right };
// Whether a two-finger swipe follows the fingers or the scrolling direction.
enum class QuickAccessTrackpadSwipeMode { natural, inverted };

template <> struct EnumCases<QuickAccessSwipeDirection> {
    static constexpr std::array all{QuickAccessSwipeDirection::left, QuickAccessSwipeDirection::right};
};
template <> struct EnumCases<QuickAccessTrackpadSwipeMode> {
    static constexpr std::array all{QuickAccessTrackpadSwipeMode::natural,
                                    QuickAccessTrackpadSwipeMode::inverted};
};

QString toRaw(QuickAccessSwipeDirection direction);
QString toRaw(QuickAccessTrackpadSwipeMode mode);

namespace QuickAccessSwipe {
QString displayName(QuickAccessSwipeDirection direction);
QString systemImage(QuickAccessSwipeDirection direction);
QString displayName(QuickAccessTrackpadSwipeMode mode);
// Multiplies each horizontal scroll delta: -1 follows the finger, +1 the scrolling.
double translationMultiplier(QuickAccessTrackpadSwipeMode mode);
} // namespace QuickAccessSwipe
