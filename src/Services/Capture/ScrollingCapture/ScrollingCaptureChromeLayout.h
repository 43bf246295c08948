#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <utility>
#include <vector>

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

// X11 cannot leave a window out of a grab for free: while capturing, the chrome goes where it
// covers nothing of the selection whenever the visible frame has room for it.

// Places beside the selection, in order: centred below it, centred above it, right of it and left
// of it (those two level with its bottom edge, kept inside the margins).
std::vector<QPointF> aroundSelection(const QSizeF& size, const QRectF& selection, const QRectF& visibleFrame);
// The first of `candidates` at which the item stays inside the visible frame's margins and clear
// of the selection and of every rectangle of `taken`; none when each collides.
std::optional<QPointF> firstFreeOrigin(const QSizeF& size, const std::vector<QPointF>& candidates,
                                       const QRectF& selection, const QRectF& visibleFrame,
                                       const std::vector<QRectF>& taken = {});
// The preview clear of the selection: `previewFrame` when that is, else as wide as the wider side
// of the selection allows (at least `previewMinSideWidth`), flush with that edge, else over or
// under the selection at the right edge (at least `previewMinHeight` tall); none without room.
std::optional<QRectF> previewFrameBeside(const QRectF& selection, const QRectF& visibleFrame,
                                         double imageWidth, double imageHeight);
inline constexpr double previewMinSideWidth = 80;

} // namespace ScrollingCaptureChromeLayout
