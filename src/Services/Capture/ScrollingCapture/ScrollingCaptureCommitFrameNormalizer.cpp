/*
 * Accepts a frame that already has the rounded output size, tries a scale promotion on one that
 * does not, and returns nothing when neither gives that exact size.
 */
#include "ScrollingCaptureCommitFrameNormalizer.h"

#include "Services/Capture/FrozenAreaCaptureSession.h"

#include <algorithm>
#include <cmath>

std::optional<QImage>
ScrollingCaptureCommitFrameNormalizer::normalize(const QImage& image, QSizeF logical, double sourceScale,
                                                 double minimumScale,
                                                 const std::optional<QString>& colorSpace) {
    const double scale = std::max(sourceScale, minimumScale);
    const auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    if (!positive(scale) || !positive(logical.width()) || !positive(logical.height()))
        return std::nullopt;
    // Rounded rather than truncated, and at least one pixel a side: 100.4 x 50 at scale 1.5 is
    // 150.6 x 75, so the target is 151 x 75.
    const QSize target(std::max(1, int(std::lround(scale * logical.width()))),
                       std::max(1, int(std::lround(scale * logical.height()))));
    if (image.size() == target)
        return image;
    const auto promoted = FrozenAreaCaptureSession::imageByPromotingScaleIfNeeded(image, logical, sourceScale,
                                                                                  minimumScale, colorSpace);
    if (promoted.image.size() == target)
        return promoted.image;
    return std::nullopt;
}
