/*
 * Converts a captured YUYV buffer into a newly allocated RGB32 image, at full size or at half the
 * width and height. The buffer's dimensions are checked once before the loops, which then index
 * without further checks. Two neighbouring pixels share one pair of chroma bytes.
 */
#include "YuyvConverter.h"

#include <algorithm>

namespace YuyvConverter {

namespace {

inline unsigned char clamp8(int v) {
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}

// Integer BT.601: the coefficients times 256.
inline QRgb rgb(int y, int u, int v) {
    // Luma starts at 16, so 16 gives 0 and 235 gives (298 * 219 + 128) >> 8 = 255 with neutral
    // chroma. The 128 added before the shift rounds to nearest.
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    return qRgb(clamp8((c + 409 * e + 128) >> 8), clamp8((c - 100 * d - 208 * e + 128) >> 8),
                clamp8((c + 516 * d + 128) >> 8));
}

} // namespace

QImage toImage(const unsigned char* data, std::size_t size, int width, int height, int bytesPerLine,
               int step) {
    step = step == 2 ? 2 : 1;
    // A stride shorter than a row or a buffer shorter than all rows gives a null image instead of
    // a read past the end.
    if (width < 2 || height < 1 || bytesPerLine < width * 2 || size < std::size_t(bytesPerLine) * height)
        return {};
    QImage image(width / step, height / step, QImage::Format_RGB32);
    for (int row = 0; row < image.height(); ++row) {
        const unsigned char* line = data + std::size_t(row * step) * bytesPerLine;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        if (step == 1) {
            for (int x = 0; x + 1 < width; x += 2) {
                const unsigned char* p = line + x * 2;
                out[x] = rgb(p[0], p[1], p[3]);
                out[x + 1] = rgb(p[2], p[1], p[3]);
            }
        } else {
            // One pixel a pair: the first luma with the pair's chroma.
            for (int x = 0; x < image.width(); ++x) {
                const unsigned char* p = line + x * 4;
                out[x] = rgb(p[0], p[1], p[3]);
            }
        }
    }
    return image;
}

} // namespace YuyvConverter
