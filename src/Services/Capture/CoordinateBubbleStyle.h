#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The look of the small coordinate and size readout that follows the crosshair, shared by the
// selection overlay and the in-place annotation magnifier.
namespace CoordinateBubbleStyle {

const QFont& font(); // system font, 10 pt, medium
const QColor& textColor();
const QColor& backgroundColor();
const QColor& shadowColor();
inline constexpr double cornerRadius = 4;
inline constexpr double horizontalInset = 4;
inline constexpr double verticalInset = 2;
// The text's shadow: offset (0.5, -0.5) in y-up points, radius 0.1, opacity 1.
inline constexpr QPointF shadowOffset{0.5, -0.5};

// Where the readout's text rectangle of `textSize` goes beside `pointer` (y-up view points):
// right of and below the pointer, flipped left at the right edge and above at the bottom edge.
QPointF textOrigin(QPointF pointer, QSizeF textSize, const QRectF& bounds);
// The background around the text rectangle.
QRectF backgroundRect(const QRectF& textRect);

} // namespace CoordinateBubbleStyle
