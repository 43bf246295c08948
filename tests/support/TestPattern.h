#pragma once

#include <QImage>
#include <QRect>

// The pattern the zr_test_window process paints: 16-pixel blocks whose colours depend on the
// seed, so that two windows never look alike and any crop of one is known. The test window
// paints it from its own origin; tests also paint it in root coordinates.
inline QRgb testPatternColour(int seed, int x, int y) {
    const int bx = x / 16, by = y / 16;
    return qRgb((bx * 37 + by * 11 + seed * 53) & 0xff, (bx * 13 + by * 29 + seed * 17) & 0xff,
                ((bx * 7) ^ (by * 17) ^ (seed * 97)) & 0xff);
}

// The pattern of `seed` over `size`, starting at `origin` of the window.
inline QImage testPattern(int seed, QSize size, QPoint origin = {}) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, testPatternColour(seed, origin.x() + x, origin.y() + y));
    return image;
}

// The pattern over `rect`: pixel (0, 0) of the image is the pattern at the rect's top left.
inline QImage testPattern(int seed, QRect rect) {
    return testPattern(seed, rect.size(), rect.topLeft());
}
