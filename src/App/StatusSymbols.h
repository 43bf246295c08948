#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QStringView>

class QPainter;

// The symbols of the status item and its menu, drawn in a tint as monochrome (template) images.
// This is the one place that makes them: it draws each symbol with QPainter until the shared
// symbol images of the platform layer are available here, and then forwards to them.
namespace StatusSymbols {

// True for the symbols drawn here; others get a plain circle.
bool isKnown(QStringView symbol);

// The symbol as a `side` x `side` point image in `tint`, at `devicePixelRatio`.
QImage image(QStringView symbol, double side, const QColor& tint, qreal devicePixelRatio = 1.0);

// Draws the symbol centred in `rect` (a square of the shorter side) in `tint`.
void paint(QPainter& painter, const QRectF& rect, QStringView symbol, const QColor& tint);

// Side of the square a symbol of `pointSize` takes: symbol fonts draw a little larger than text.
inline double sideForPointSize(double pointSize) {
    return std::round(pointSize * 8.0 / 7.0);
}

} // namespace StatusSymbols
