#pragma once

#include <QColor>

// The colours of the history surfaces: white and black at an opacity, and the accent.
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

} // namespace HistoryPalette
