#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QVector>
#include <optional>

// Pixel analysis of one vertical column of East Asian glyphs. Coordinates are integer pixels, x
// from the left, y from the top row; ranges are inclusive.

struct VerticalCJKRGBColor {
    int red = 255;
    int green = 255;
    int blue = 255;

    int luminance() const { return int(0.299 * red + 0.587 * green + 0.114 * blue); }
    QColor color() const { return QColor(red, green, blue); }
    bool operator==(const VerticalCJKRGBColor&) const = default;
};

struct VerticalCJKForegroundRow {
    int y = 0;
    bool hasInk = false;
    int minX = 0;
    int maxX = 0;
};

struct VerticalCJKGlyphBand {
    int startY = 0;
    int endY = 0;
    int minX = 0;
    int maxX = 0;

    int height() const { return endY - startY + 1; }
    int width() const { return maxX - minX + 1; }
    VerticalCJKGlyphBand merged(const VerticalCJKGlyphBand& other) const;
    VerticalCJKGlyphBand padded(int padding, int imageWidth, int imageHeight) const;
    QRect cropRect() const { return QRect(minX, startY, width(), height()); }
    bool operator==(const VerticalCJKGlyphBand&) const = default;
};

// The source image drawn once into RGBA bytes (red, green, blue, alpha, premultiplied), top row first.
struct VerticalCJKBitmap {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    QByteArray pixels;

    static std::optional<VerticalCJKBitmap> make(const QImage& image);

    VerticalCJKRGBColor estimatedBackgroundColor() const;
    // One entry per row, top to bottom; a row has ink with at least max(2, width / 25) ink pixels.
    QVector<VerticalCJKForegroundRow> foregroundRows(const VerticalCJKRGBColor& background) const;

    static bool isInk(const VerticalCJKRGBColor& pixel, const VerticalCJKRGBColor& background);
};
