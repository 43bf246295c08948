#pragma once

#include <QRectF>
#include <QSizeF>

// Where a result panel goes beside the captured rectangle. Global screen space, y upward.
namespace CaptureOutputPanelPlacement {

inline constexpr double gap = 8;
inline constexpr double screenMargin = 8;

// Right of the rectangle with top edges level, else left, else below it, else right after all;
// then clamped into `bounds` inset by the margin. The size never grows and never exceeds that area.
QRectF frame(QSizeF size, const QRectF& beside, const QRectF& bounds);

} // namespace CaptureOutputPanelPlacement
