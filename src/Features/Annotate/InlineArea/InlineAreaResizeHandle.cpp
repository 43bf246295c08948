/*
 * Places the eight resize handles on a selection, picks their cursors, and turns a drag into a new
 * rectangle. The functions keep no state: each result depends only on the arguments passed in.
 */
#include "InlineAreaResizeHandle.h"

#include <algorithm>

namespace InlineAreaResizeHandles {
namespace {

double clamp(double v, double lower, double upper) {
    // An empty range returns v unchanged, where std::clamp would be undefined. It occurs when the
    // fixed side has less than 24 points of room, such as a left handle with maxX 10, where upper
    // is -14.
    if (upper < lower)
        return v;
    return std::min(std::max(v, lower), upper);
}

} // namespace

QPointF position(InlineAreaResizeHandle handle, const QRectF& r) {
    using H = InlineAreaResizeHandle;
    const QPointF c = r.center();
    switch (handle) {
    case H::topLeft:
        return r.topLeft();
    case H::top:
        return {c.x(), r.top()};
    case H::topRight:
        return r.topRight();
    case H::right:
        return {r.right(), c.y()};
    case H::bottomRight:
        return r.bottomRight();
    case H::bottom:
        return {c.x(), r.bottom()};
    case H::bottomLeft:
        return r.bottomLeft();
    case H::left:
        return {r.left(), c.y()};
    }
    return c;
}

Qt::CursorShape cursor(InlineAreaResizeHandle handle) {
    using H = InlineAreaResizeHandle;
    switch (handle) {
    case H::topLeft:
    case H::bottomRight:
        return Qt::SizeFDiagCursor;
    case H::topRight:
    case H::bottomLeft:
        return Qt::SizeBDiagCursor;
    case H::top:
    case H::bottom:
        return Qt::SizeVerCursor;
    case H::left:
    case H::right:
        return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

QRectF resizedSelectionRect(const QRectF& rect, InlineAreaResizeHandle handle, QPointF t, QSizeF container) {
    using H = InlineAreaResizeHandle;
    const QRectF m = rect.normalized();
    const double min = minimumSelectionSize;
    // Only the sides the handle owns change below, so the opposite side serves as a fixed bound.
    // With x from 100 to 300, dragging the left side by +190 asks for 290 and gets 276, which
    // leaves 24.
    double minX = m.left(), maxX = m.right(), minY = m.top(), maxY = m.bottom();
    if (handle == H::topLeft || handle == H::bottomLeft || handle == H::left)
        minX = clamp(m.left() + t.x(), 0, maxX - min);
    if (handle == H::topRight || handle == H::bottomRight || handle == H::right)
        maxX = clamp(m.right() + t.x(), minX + min, container.width());
    if (handle == H::topLeft || handle == H::top || handle == H::topRight)
        minY = clamp(m.top() + t.y(), 0, maxY - min);
    if (handle == H::bottomRight || handle == H::bottom || handle == H::bottomLeft)
        maxY = clamp(m.bottom() + t.y(), minY + min, container.height());
    // Sides that clamp() passed through may have crossed; normalized() swaps them so the size is
    // not negative.
    return QRectF(minX, minY, maxX - minX, maxY - minY).normalized();
}

} // namespace InlineAreaResizeHandles
