#pragma once

#include <QColor>
#include <QFont>

#include <algorithm>
#include <cmath>

// The colours of the history surfaces (white and black at an opacity, and the accent) and their font.
namespace HistoryPalette {

inline QColor white(double alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}
inline QColor black(double alpha) {
    return QColor::fromRgbF(0, 0, 0, float(alpha));
}
inline QColor accent(double alpha) {
    QColor c(10, 132, 255);
    c.setAlphaF(float(alpha));
    return c;
}

// The system font at a pixel size of at least one.
inline QFont font(double pixels, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setWeight(weight);
    return f;
}

} // namespace HistoryPalette
