/*
 * Picks the pixels-per-point scale a window capture should have, measures the scale an image
 * really has as pixels over points, and compares the two to detect a capture of too low a
 * resolution.
 */
#include "WindowCaptureResolution.h"

#include "Platform/Geometry/CGRectMath.h"

#include <cmath>

namespace WindowCaptureResolution {

double scaleFactor(std::optional<double> displayBackingScaleFactor, double filterPointPixelScale,
                   double fallback) {
    if (displayBackingScaleFactor && std::isfinite(*displayBackingScaleFactor) &&
        *displayBackingScaleFactor > 0)
        return *displayBackingScaleFactor;
    if (std::isfinite(filterPointPixelScale) && filterPointPixelScale > 0)
        return filterPointPixelScale;
    // With 1.0 as the first argument, std::max returns 1.0 for a NaN fallback too.
    return std::max(1.0, fallback);
}

std::optional<double> actualScaleFactor(const QSizeF& pixelSize, const QSizeF& logicalSize) {
    if (!(pixelSize.width() > 0 && pixelSize.height() > 0 && logicalSize.width() > 0 &&
          logicalSize.height() > 0))
        return std::nullopt;
    // The weaker axis decides: 1600 by 900 pixels for 800 by 600 points give min(1.5, 2.0) = 1.5.
    const double m =
        std::min(pixelSize.height() / logicalSize.height(), pixelSize.width() / logicalSize.width());
    if (!std::isfinite(m) || !(m > 0))
        return std::nullopt;
    return m;
}

bool isUndersized(const QSizeF& pixelSize, const QSizeF& logicalSize, double expectedScaleFactor) {
    if (!std::isfinite(expectedScaleFactor) || !(expectedScaleFactor > 0))
        return false;
    const auto m = actualScaleFactor(pixelSize, logicalSize);
    // For an expected scale of 2 the limit is 1.5: a measured 1.4 is undersized, exactly 1.5 is
    // not. Sizes that cannot be measured count as not undersized.
    return m && *m < 0.75 * expectedScaleFactor;
}

QSizeF expectedPixelSize(const QSizeF& logicalSize, double scaleFactor) {
    return QSizeF(CGRectMath::pixelCount(logicalSize.width() * scaleFactor),
                  CGRectMath::pixelCount(logicalSize.height() * scaleFactor));
}

} // namespace WindowCaptureResolution
