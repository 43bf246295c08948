#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <utility>

// Where the scrolling-capture chrome goes around the selection. Global points, origin at the
// bottom left, y up; an origin is an item's bottom-left corner and a size excludes its panel's
// shadow margin. Pure functions.
namespace ScrollingCaptureChromeLayout {

inline constexpr double gap = 8;
inline constexpr double screenMargin = 8;
inline constexpr double pillBottomInset = 12;
inline constexpr double insideBarBottomInset = 56;
inline constexpr double previewMinWidth = 160;
inline constexpr double previewMaxWidth = 360;
inline constexpr double previewMinHeight = 80;

enum class HorizontalAnchor { center, trailing };

QPointF barOrigin(const QSizeF& size, const QRectF& selection, const QRectF& visibleFrame,
                  HorizontalAnchor anchor);
std::pair<QPointF, QPointF> startBarOrigins(const QSizeF& startSize, const QSizeF& helpSize,
                                            const QRectF& selection, const QRectF& visibleFrame);
QPointF helpCardOrigin(const QSizeF& size, const QRectF& helpButton, const QRectF& visibleFrame);
QPointF messageOrigin(const QSizeF& size, const QRectF& selection, const QRectF& visibleFrame);
QPointF pillOrigin(const QSizeF& size, const QRectF& selection);
double previewWidth(double selectionWidth);
double previewMaxHeight(const QRectF& selection, const QRectF& visibleFrame);
QRectF previewFrame(const QRectF& selection, const QRectF& visibleFrame, double contentHeight);

} // namespace ScrollingCaptureChromeLayout
