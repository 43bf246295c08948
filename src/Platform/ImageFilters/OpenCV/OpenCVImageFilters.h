/*
 * Implements the ImageFilters operations, with no data members of its own. Blurring changes its
 * image in place; the other QImage inputs are const. A spectrum comes back as a shared const
 * object, so it can be computed once and reused in several translation calls.
 */
#pragma once

#include "Platform/ImageFilters/ImageFilters.h"

class OpenCVImageFilters final : public ImageFilters {
public:
    std::optional<QImage> resized(const QImage& image, QSize size, Interpolation interpolation) override;
    bool gaussianBlur(QImage& image, double sigmaX, double sigmaY, Border border) override;
    std::optional<QImage> convolved3x3(const QImage& image, const std::array<float, 9>& kernel) override;
    std::optional<QImage> padded(const QImage& image, int margin) override;
    std::optional<Translation> translation(const QImage& reference, const QImage& moving) override;
    std::shared_ptr<const Spectrum> spectrum(const QImage& image) override;
    std::optional<Translation> translation(const Spectrum& reference, const Spectrum& moving) override;
    bool croppedScaled420(const Planes420& source, QRectF crop, const MutablePlanes420& target) override;
};
