#pragma once

#include <QImage>

// A soft box blur (three passes, close to a Gaussian of `radius`) for card chrome.
namespace QuickAccessImageBlur {
// Blurs every channel of a premultiplied image in place.
void blurInPlace(QImage& premultiplied, int radius);
// A blurred copy of any image, premultiplied.
QImage blurred(const QImage& image, int radius);
} // namespace QuickAccessImageBlur
