#pragma once

#include <QPointF>
#include <QRectF>

// Document points (y up from the canvas's bottom edge) to the display space of the overlays above
// the canvas (y down from its top edge), at `scale` display points per document point.
namespace CanvasDisplayMapping {

inline QRectF displayRect(const QRectF& r, const QRectF& canvasBounds, double scale) {
    return {(r.left() - canvasBounds.left()) * scale, (canvasBounds.bottom() - r.top() - r.height()) * scale,
            r.width() * scale, r.height() * scale};
}

inline QPointF displayPoint(QPointF p, const QRectF& canvasBounds, double scale) {
    return {(p.x() - canvasBounds.left()) * scale, (canvasBounds.bottom() - p.y()) * scale};
}

} // namespace CanvasDisplayMapping
