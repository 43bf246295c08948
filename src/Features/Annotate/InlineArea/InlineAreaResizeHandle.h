#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <Qt>
#include <array>

enum class InlineAreaResizeHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

namespace InlineAreaResizeHandles {

inline constexpr std::array all{InlineAreaResizeHandle::topLeft,     InlineAreaResizeHandle::top,
                                InlineAreaResizeHandle::topRight,    InlineAreaResizeHandle::right,
                                InlineAreaResizeHandle::bottomRight, InlineAreaResizeHandle::bottom,
                                InlineAreaResizeHandle::bottomLeft,  InlineAreaResizeHandle::left};
// Sides shorter than this cannot be made by a handle.
inline constexpr double minimumSelectionSize = 24;

QPointF position(InlineAreaResizeHandle handle, const QRectF& r);
// The nearest Qt cursor for the handle.
Qt::CursorShape cursor(InlineAreaResizeHandle handle);
// The rectangle a handle drag gives: the dragged sides follow the pointer, never closer than 24
// points to the opposite side nor past the container's edges.
QRectF resizedSelectionRect(const QRectF& rect, InlineAreaResizeHandle handle, QPointF translation,
                            QSizeF containerSize);

} // namespace InlineAreaResizeHandles
