#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <utility>

// Where the chrome goes around the selection. Global y-up points: a rectangle's y is its bottom
// edge, an origin is an item's bottom-left corner. Sizes are the visible chrome, without the
// panel's shadow margin. Pure functions.
namespace ScrollingCaptureChromeLayout {
inline constexpr double gap = 8;
inline constexpr double screenMargin = 8;
inline constexpr double pillBottomInset = 12;
inline constexpr double insideBarBottomInset = 56;
inline constexpr double previewMinWidth = 160;
inline constexpr double previewMaxWidth = 360;
inline constexpr double previewMinHeight = 80;

enum class HorizontalAnchor { center, trailing };

QPointF barOrigin(QSizeF size, QRectF selection, QRectF visibleFrame, HorizontalAnchor anchor);
std::pair<QPointF, QPointF> startBarOrigins(QSizeF startSize, QSizeF helpSize, QRectF selection,
                                            QRectF visibleFrame);
QPointF helpCardOrigin(QSizeF size, QRectF helpButton, QRectF visibleFrame);
QPointF messageOrigin(QSizeF size, QRectF selection, QRectF visibleFrame);
QPointF pillOrigin(QSizeF size, QRectF selection);
double previewWidth(double selectionWidth);
double previewMaxHeight(QRectF selection, QRectF visibleFrame);
QRectF previewFrame(QRectF selection, QRectF visibleFrame, double contentHeight);
} // namespace ScrollingCaptureChromeLayout
