#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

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

// The colour `t` of the way from `from` to `to`, each channel and the opacity alike.
inline QColor mix(const QColor& from, const QColor& to, double t) {
    const auto at = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(at(from.redF(), to.redF()), at(from.greenF(), to.greenF()),
                            at(from.blueF(), to.blueF()), at(from.alphaF(), to.alphaF()));
}

// The system font at a pixel size of at least one.
inline QFont font(double pixels, QFont::Weight weight) {
    QFont f;
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setWeight(weight);
    return f;
}

// A soft shadow under a rounded rectangle: a few widening outlines stand in for the blur.
inline void paintSoftShadow(QPainter& p, const QRectF& rect, double radius, const QColor& color, double blur,
                            double dy) {
    if (color.alpha() == 0)
        return;
    for (int i = 3; i >= 1; --i) {
        QColor c = color;
        c.setAlphaF(color.alphaF() / 3);
        QPainterPath path;
        const double grow = blur * i / 6.0;
        path.addRoundedRect(rect.translated(0, dy).adjusted(-grow, -grow, grow, grow), radius + grow,
                            radius + grow);
        p.fillPath(path, c);
    }
}

} // namespace HistoryPalette
