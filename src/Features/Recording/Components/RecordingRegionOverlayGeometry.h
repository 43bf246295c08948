#pragma once

#include <QRectF>
#include <array>
#include <optional>

// The eight resize handles of the selection; top is maxY (y grows upwards).
enum class RecordingResizeHandle { topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight };

// The region overlay's geometry in y-up points: handle hits, resizing, moving and the size badge.
namespace RecordingRegionOverlayGeometry {

inline constexpr double minimumSelectionSize = 50;
inline constexpr double handleHitHalfSize = 12; // half the side of a handle's hit square
inline constexpr double borderWidth = 1;
inline constexpr double handleDiameter = 7;
inline constexpr double handleRimWidth = 1.5;
inline constexpr double badgePadding = 8;

inline constexpr std::array<RecordingResizeHandle, 8> drawingOrder{
    RecordingResizeHandle::topLeft, RecordingResizeHandle::top,        RecordingResizeHandle::topRight,
    RecordingResizeHandle::left,    RecordingResizeHandle::right,      RecordingResizeHandle::bottomLeft,
    RecordingResizeHandle::bottom,  RecordingResizeHandle::bottomRight};

QPointF handlePoint(RecordingResizeHandle handle, const QRectF& rect);
// Corners before edges, so a corner wins where the squares overlap.
std::optional<RecordingResizeHandle> handleAt(const QPointF& point, const QRectF& selection);
// The handle drag from `start` by `delta`, held to 50 × 50 with the opposite edge kept, then
// clamped to `desktop` (the bounding box of every screen; null: no clamp).
QRectF resizedRect(RecordingResizeHandle handle, const QRectF& start, const QPointF& delta,
                   const QRectF& desktop);
// The selection of `size` with its origin at `origin`, kept wholly inside `desktop`.
QRectF movedRect(const QPointF& origin, const QSizeF& size, const QRectF& desktop);
// The rectangle of the pixels under two pointer positions (bottom-left space) and of those between
// them, as the area selection takes them: a drag to the last pixel takes it in.
QRectF spanned(const QPointF& a, const QPointF& b, double pixel = 1);
// The size badge for `selection` (local) in a view of `bounds`, for a text `textWidth` wide:
// above the top edge, or just inside it where it would leave the view; none under 1 point.
std::optional<QRectF> badgeRect(const QRectF& selection, const QSizeF& size, const QRectF& bounds,
                                double textWidth);
// What the selection chrome can cover: the selection grown by the handles, and the badge.
QRectF chromeRect(const QRectF& selection, const std::optional<QRectF>& badge);

} // namespace RecordingRegionOverlayGeometry
