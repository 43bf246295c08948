#pragma once

#include <QRectF>
#include <QSizeF>

// How a pinned screenshot fits a screen: its size at zoom 1, the largest it may grow to, and
// frames kept inside the screen's available area.
namespace QuickAccessPinWindowSizing {
constexpr QSizeF minimumInteractiveSize{240, 180};
constexpr QSizeF absoluteMaxSize{1440, 920};
constexpr double screenMargin = 24;
constexpr double visibleFraction = 0.78;

struct Sizes {
    QSizeF base;
    QSizeF max;
};
Sizes sizes(QSizeF imageSize, QSizeF visibleSize);
// The frame cut to the available area less the margin and moved inside it.
QRectF constrainedFrame(const QRectF& frame, const QRectF& visibleFrame);
QRectF centeredFrame(QSizeF size, const QRectF& visibleFrame);
} // namespace QuickAccessPinWindowSizing
