/*
 * Blurs an image by averaging each pixel with its neighbours along rows, then columns, three times
 * over. A running sum makes the cost per pixel independent of the radius.
 */
#include "QuickAccessImageBlur.h"

#include <algorithm>
#include <array>
#include <vector>

void QuickAccessImageBlur::blurInPlace(QImage& image, int radius) {
    if (radius < 1 || image.isNull())
        return;
    const int w = image.width(), h = image.height();
    const int n = std::max(w, h);
    // Holds the unblurred line, since at(i) is overwritten while later sums still need the old
    // values. Sized for the longer side, it serves both directions.
    std::vector<std::array<int, 4>> line(n);
    auto pass = [&](bool horizontal) {
        const int length = horizontal ? w : h, lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> QRgb& {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(horizontal ? l : i));
                return row[horizontal ? i : l];
            };
            for (int i = 0; i < length; ++i) {
                const QRgb c = at(i);
                line[i] = {qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
            }
            std::array<int, 4> sum{};
            // Positions past an edge repeat the edge pixel: with radius 2 the first sum counts
            // pixel 0 three times, then pixels 1 and 2, which makes the span of 5.
            for (int i = -radius; i <= radius; ++i)
                for (int k = 0; k < 4; ++k)
                    sum[k] += line[std::clamp(i, 0, length - 1)][k];
            const int span = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                at(i) = qRgba(sum[0] / span, sum[1] / span, sum[2] / span, sum[3] / span);
                const auto& in = line[std::min(i + radius + 1, length - 1)];
                const auto& out = line[std::max(i - radius, 0)];
                for (int k = 0; k < 4; ++k)
                    sum[k] += in[k] - out[k];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

QImage QuickAccessImageBlur::blurred(const QImage& image, int radius) {
    // blurInPlace() reads pixels as 32-bit QRgb, so other formats must be converted first.
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    blurInPlace(copy, radius);
    return copy;
}
