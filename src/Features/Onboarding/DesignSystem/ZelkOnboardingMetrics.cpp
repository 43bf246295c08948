/*
 * Shrinks the preferred panel size to the visible area less its margins, then centres it on whole
 * coordinates.
 */
#include "ZelkOnboardingMetrics.h"

#include <algorithm>
#include <cmath>

namespace ZelkOnboardingMetrics {

QRectF preferredFrame(const QRectF& visible) {
    // The floor of 1 keeps the size positive when the margins use up the area.
    const double availableWidth = std::max(visible.width() - 2 * screenMargin, 1.0);
    const double availableHeight = std::max(visible.height() - 2 * screenMargin, 1.0);
    const double width = std::round(std::min(availableWidth, windowSize.width()));
    const double height = std::round(std::min(availableHeight, windowSize.height()));
    const double x = std::round(visible.center().x() - width / 2);
    // A visible height of 700 leaves 668, so the panel starts at y = 350 - 334 = 16.
    const double y = std::round(visible.center().y() - height / 2);
    return {x, y, width, height};
}

} // namespace ZelkOnboardingMetrics
