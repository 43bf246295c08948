/*
 * Copies an image into a tightly packed RGBA buffer, estimates the paper colour from its border
 * and finds the pixel rows that carry ink. make builds the bitmap the other steps read;
 * foregroundRows takes the background as an argument, such as the result of
 * estimatedBackgroundColor, and asks isInk about each pixel. Rows count from 0 at the top, and the
 * ends of a band are inclusive.
 */
#include "VerticalCJKBitmapAnalysis.h"

#include <QPainter>

// The result also covers any gap between the two bands.
VerticalCJKGlyphBand VerticalCJKGlyphBand::merged(const VerticalCJKGlyphBand& other) const {
    return {std::min(startY, other.startY), std::max(endY, other.endY), std::min(minX, other.minX),
            std::max(maxX, other.maxX)};
}

// Clamped to the last valid index: in a height of 100, a band from 2 to 97 padded by 5 becomes 0
// to 99.
VerticalCJKGlyphBand VerticalCJKGlyphBand::padded(int p, int w, int h) const {
    return {std::max(0, startY - p), std::min(h - 1, endY + p), std::max(0, minX - p),
            std::min(w - 1, maxX + p)};
}

std::optional<VerticalCJKBitmap> VerticalCJKBitmap::make(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    // Painting onto a canvas of known format gives pixelAt a fixed byte order, whatever format the
    // image has.
    QImage canvas(image.size(), QImage::Format_RGBA8888_Premultiplied);
    if (canvas.isNull())
        return std::nullopt;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    painter.end();
    VerticalCJKBitmap bitmap;
    bitmap.width = canvas.width();
    bitmap.height = canvas.height();
    bitmap.bytesPerRow = 4 * bitmap.width;
    bitmap.pixels.resize(qsizetype(bitmap.bytesPerRow) * bitmap.height);
    // Copied row by row, so the buffer follows bytesPerRow and not the canvas's own stride.
    for (int y = 0; y < bitmap.height; ++y)
        memcpy(bitmap.pixels.data() + qsizetype(y) * bitmap.bytesPerRow, canvas.constScanLine(y),
               size_t(bitmap.bytesPerRow));
    return bitmap;
}

namespace {

// Coordinates are not checked. Alpha is ignored, and as colours are premultiplied a fully
// transparent pixel reads as black.
VerticalCJKRGBColor pixelAt(const VerticalCJKBitmap& bitmap, int x, int y) {
    const auto* p =
        reinterpret_cast<const uchar*>(bitmap.pixels.constData()) + qsizetype(y) * bitmap.bytesPerRow + 4 * x;
    return {p[0], p[1], p[2]};
}

} // namespace

VerticalCJKRGBColor VerticalCJKBitmap::estimatedBackgroundColor() const {
    // Around 80 samples along the shorter side: 800 by 1600 gives a step of 10, and sides under
    // 160 are read pixel by pixel.
    const int step = std::max(1, std::min(width, height) / 80);
    qint64 red = 0, green = 0, blue = 0, samples = 0;
    auto sample = [&](int x, int y) {
        const auto c = pixelAt(*this, x, y);
        red += c.red;
        green += c.green;
        blue += c.blue;
        ++samples;
    };
    for (int x = 0; x < width; x += step) {
        sample(x, 0);
        sample(x, height - 1);
    }
    for (int y = 0; y < height; y += step) {
        sample(0, y);
        sample(width - 1, y);
    }
    if (samples == 0)
        return {};
    return {int(red / samples), int(green / samples), int(blue / samples)};
}

// Either test is enough, and absolute differences let light text on dark count too. A grey 20
// levels away on each channel differs by 60 and is ink.
bool VerticalCJKBitmap::isInk(const VerticalCJKRGBColor& pixel, const VerticalCJKRGBColor& background) {
    const int distance = std::abs(pixel.red - background.red) + std::abs(pixel.green - background.green) +
                         std::abs(pixel.blue - background.blue);
    return distance > 57 || std::abs(pixel.luminance() - background.luminance()) > 33;
}

QVector<VerticalCJKForegroundRow>
VerticalCJKBitmap::foregroundRows(const VerticalCJKRGBColor& background) const {
    // Rows with fewer ink pixels count as empty, which filters specks: a width of 500 needs 20
    // pixels, narrow images at least 2.
    const int minimum = std::max(2, width / 25);
    QVector<VerticalCJKForegroundRow> rows;
    rows.reserve(height);
    for (int y = 0; y < height; ++y) {
        int count = 0, minX = width, maxX = 0;
        for (int x = 0; x < width; ++x) {
            if (!isInk(pixelAt(*this, x, y), background))
                continue;
            ++count;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
        if (count >= minimum)
            rows.append({y, true, minX, maxX});
        else
            rows.append({y, false, width, 0});
    }
    return rows;
}
