#pragma once

#include <QRectF>
#include <QSizeF>

// The feature-overview panel's size tokens and its frame rule.
namespace ZelkOnboardingMetrics {
inline constexpr double screenMargin = 16;
inline constexpr QSizeF windowSize{600, 720};
inline constexpr double contentWidth = 460;

// The panel's frame in a visible frame, both in the bottom-left (y-up) space: the preferred size
// fitted into the visible frame less the margins (never below 1 × 1), centred, in whole points.
QRectF preferredFrame(const QRectF& visibleFrame);
// Without a screen the rule works on this rectangle.
inline constexpr QRectF fallbackVisibleFrame{0, 0, 1440, 900};
} // namespace ZelkOnboardingMetrics
