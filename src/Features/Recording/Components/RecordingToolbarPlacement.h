#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

// Where the record panel and the recording bar go beside the selected rectangle. Global y-up
// points; origins are the chrome's bottom-left corner.
namespace RecordingToolbarPlacement {

inline constexpr double screenEdgeInset = 10;
inline constexpr double outsideSelectionGap = 10;
inline constexpr double insideSelectionBottomInset = 24;
inline constexpr double insidePanelMargin = 12;

// Centred under the selection, 10 points below it; inside near its bottom when below does not fit;
// always within the screen's 10-point margins.
QPointF frameOrigin(const QSizeF& toolbarSize, const QRectF& anchorRect, const QRectF& screenFrame);
// Centred in the selection when it fits with 12 points to spare, else as `frameOrigin`.
QPointF recordPanelOrigin(const QSizeF& panelSize, const QRectF& anchorRect, const QRectF& screenFrame);

// The bar while recording never lies inside the recorded rectangle, or it would be in the movie:
// below it, else above it, else on another monitor (`visibleFrames` in the system's order,
// `anchorScreen` the rectangle's own); none when no place is left.
std::optional<QPointF> recordingBarOrigin(const QSizeF& barSize, const QRectF& anchorRect,
                                          const std::vector<QRectF>& visibleFrames,
                                          const QRectF& anchorScreen);

// Where the bar goes when no place is left but it must stay (nothing else can stop the recording):
// centred near the top of the rectangle's screen, in the movie.
QPointF barOriginWithoutRoom(const QSizeF& barSize, const QRectF& anchorScreen);

// The origin moved so that a rectangle of `size` lies inside `frame` (its minimum corner when it
// is larger); unchanged for a null frame.
QPointF clampedOrigin(const QPointF& origin, const QSizeF& size, const QRectF& frame);
// Clamped to the first visible frame that holds the origin, else the one the rectangle overlaps
// most (the earlier on a tie); unchanged without screens.
QPointF clampOriginToVisibleScreens(const QPointF& origin, const QSizeF& size,
                                    const std::vector<QRectF>& visibleFrames);

// "{x, y}" as the saved bar position is written, and read back; none for a text that is not one.
QString pointText(const QPointF& p);
std::optional<QPointF> pointFromText(const QString& text);

} // namespace RecordingToolbarPlacement
