#pragma once

#include <QImage>

// How a scaled side becomes whole pixels: the cards round their thumbnails' sides, the editors
// truncate those they hand the cards.
enum class SideRounding { round, truncate };

// The image fitted inside a square of `maxSize`, never enlarged, each side at least one pixel.
QImage fittedInSquare(const QImage& image, double maxSize, SideRounding rounding);
