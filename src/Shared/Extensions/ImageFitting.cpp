/*
 * Shrinks an image until its longer side is maxSize, keeping proportions and never enlarging.
 */
#include "ImageFitting.h"

#include <algorithm>
#include <cmath>

QImage fittedInSquare(const QImage& image, double maxSize, SideRounding rounding) {
    const double w = image.width(), h = image.height();
    if (w <= 0 || h <= 0)
        return image;
    const double scale = maxSize / std::max(w, h);
    if (scale >= 1)
        return image;
    auto side = [&](double v) {
        // At least 1: 4000 by 10 fitted to 100 would otherwise get height 0.
        return std::max(
            1, int(rounding == SideRounding::truncate ? std::trunc(v * scale) : std::round(v * scale)));
    };
    return image.scaled(side(w), side(h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
