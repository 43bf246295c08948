#pragma once

#include <QImage>
#include <QRect>

// 16-pixel blocks whose colours depend on the seed: two windows never look alike. The test window
// process paints it from its own origin; tests paint it in root coordinates.
inline QRgb testPatternColour(int seed, int x, int y) {
    const int bx = x / 16, by = y / 16;
    return qRgb((bx * 37 + by * 11 + seed * 53) & 0xff, (bx * 13 + by * 29 + seed * 17) & 0xff,
                ((bx * 7) ^ (by * 17) ^ (seed * 97)) & 0xff);
}

// The pattern over `rect`: pixel (0, 0) of the image is the pattern at the rect's top left.
inline QImage testPattern(int seed, QRect rect) {
    QImage image(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x)
            image.setPixel(x, y, testPatternColour(seed, rect.x() + x, rect.y() + y));
    return image;
}
