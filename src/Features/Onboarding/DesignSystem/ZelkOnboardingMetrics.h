#pragma once

#include <QSizeF>

// The onboarding panel's size tokens, in points.
namespace ZelkOnboardingMetrics {
// Least distance kept between the panel and each edge of the visible area.
inline constexpr double screenMargin = 16;
// The preferred size, before it is fitted into the visible area less the margins.
inline constexpr QSizeF windowSize{600, 720};
inline constexpr double contentWidth = 460;
} // namespace ZelkOnboardingMetrics
