/*
 * Computes the rectangles and points of the region overlay without keeping any state. Rectangles
 * are y-up, so QRectF's top() is the lowest y and bottom() the highest, and the origin is the
 * lower left corner. Hit testing builds on the handle points, while resizing and moving turn a
 * drag into a new rectangle held to the desktop.
 */
#include "RecordingRegionOverlayGeometry.h"

#include "Services/Capture/AreaSelectionDisplayGeometry.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Shared/Styles/QuorScreenshotTheme.h"

#include <algorithm>
#include <cmath>

namespace RecordingRegionOverlayGeometry {

using H = RecordingResizeHandle;

// For a selection at (100, 200) sized 300 by 100, topLeft is (100, 300) and bottomLeft is (100,
// 200).
QPointF handlePoint(H handle, const QRectF& r) {
    const double minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    const double midX = r.center().x(), midY = r.center().y();
    switch (handle) {
    case H::topLeft:
        return {minX, maxY};
    case H::top:
        return {midX, maxY};
    case H::topRight:
        return {maxX, maxY};
    case H::left:
        return {minX, midY};
    case H::right:
        return {maxX, midY};
    case H::bottomLeft:
        return {minX, minY};
    case H::bottom:
        return {midX, minY};
    case H::bottomRight:
        return {maxX, minY};
    }
    return {};
}

// Corners are tried before edges, so a corner wins where the hit squares overlap on a small
// selection. The squares include their borders.
std::optional<H> handleAt(const QPointF& p, const QRectF& selection) {
    static constexpr std::array order{H::topLeft, H::topRight, H::bottomLeft, H::bottomRight,
                                      H::top,     H::bottom,   H::left,       H::right};
    for (H handle : order) {
        const QPointF c = handlePoint(handle, selection);
        if (std::abs(p.x() - c.x()) <= handleHitHalfSize && std::abs(p.y() - c.y()) <= handleHitHalfSize)
            return handle;
    }
    return std::nullopt;
}

// The delta applies to the start rectangle, and the edges the handle does not move stay put. With
// x 100 and width 200, dragging the left handle by 30 gives x 130 and width 170, so the right edge
// remains at 300.
QRectF resizedRect(H handle, const QRectF& start, const QPointF& delta, const QRectF& desktop) {
    double x = start.x(), y = start.y(), w = start.width(), h = start.height();
    const double dx = delta.x(), dy = delta.y();
    const bool movesLeft = handle == H::topLeft || handle == H::left || handle == H::bottomLeft;
    const bool movesBottom = handle == H::bottomLeft || handle == H::bottom || handle == H::bottomRight;
    const bool movesRight = handle == H::topRight || handle == H::right || handle == H::bottomRight;
    const bool movesTop = handle == H::topLeft || handle == H::top || handle == H::topRight;
    if (movesLeft) {
        x += dx;
        w -= dx;
    }
    if (movesRight)
        w += dx;
    if (movesBottom) {
        y += dy;
        h -= dy;
    }
    if (movesTop)
        h += dy;
    // When the left edge is the one being dragged, x is set back from the fixed right edge;
    // otherwise the selection would be pushed along once it reached its minimum.
    if (w < minimumSelectionSize) {
        w = minimumSelectionSize;
        if (movesLeft)
            x = start.right() - minimumSelectionSize;
    }
    if (h < minimumSelectionSize) {
        h = minimumSelectionSize;
        if (movesBottom)
            y = start.bottom() - minimumSelectionSize;
    }
    // Cuts off what sticks out instead of shifting it: with the desktop starting at 0, x -20 and
    // width 220 become 0 and 200. The far edges are tested afterwards because they use the
    // corrected x and y.
    if (!CGRectMath::isNull(desktop)) {
        if (x < desktop.left()) {
            w -= desktop.left() - x;
            x = desktop.left();
        }
        if (y < desktop.top()) {
            h -= desktop.top() - y;
            y = desktop.top();
        }
        if (x + w > desktop.right())
            w = desktop.right() - x;
        if (y + h > desktop.bottom())
            h = desktop.bottom() - y;
    }
    return {x, y, std::max(w, minimumSelectionSize), std::max(h, minimumSelectionSize)};
}

// Keeps the size and limits the origin: on a desktop from 0 to 1000, a width of 300 stops at x
// 700. A selection larger than the desktop is aligned to its left and lowest edges.
QRectF movedRect(const QPointF& origin, const QSizeF& size, const QRectF& desktop) {
    if (CGRectMath::isNull(desktop))
        return {origin, size};
    const double x = std::max(desktop.left(), std::min(desktop.right() - size.width(), origin.x()));
    const double y = std::max(desktop.top(), std::min(desktop.bottom() - size.height(), origin.y()));
    return {QPointF(x, y), size};
}

QRectF spanned(const QPointF& a, const QPointF& b, double pixel) {
    return AreaSelectionDisplayGeometry::spannedRect(a, b, pixel);
}

std::optional<QRectF> badgeRect(const QRectF& selection, const QSizeF& size, const QRectF& bounds,
                                double textWidth) {
    if (size.width() < 1 || size.height() < 1)
        return std::nullopt;
    const double width = std::ceil(textWidth) + 2 * badgePadding;
    const double height = QuorScreenshotTheme::badgeHeight;
    const double gap = QuorScreenshotTheme::badgeGap;
    double y = selection.bottom() + gap; // y-up: bottom() is maxY
    // Without room above the selection, the badge moves inside it, just below the upper edge.
    if (y + height > bounds.bottom())
        y = selection.bottom() - gap - height;
    double x = std::max(selection.left(), bounds.left());
    // The right limit comes last and wins: with bounds ending at 1000 and a badge 80 wide, a
    // selection starting at 950 gets its badge at 920.
    x = std::min(x, bounds.right() - width);
    return QRectF(x, y, width, height);
}

QRectF chromeRect(const QRectF& selection, const std::optional<QRectF>& badge) {
    // Handle points lie on the selection's border, so the handles reach beyond it and the margin
    // has to take them in.
    const double grow = handleDiameter + handleRimWidth + 2;
    QRectF r = selection.adjusted(-grow, -grow, grow, grow);
    if (badge)
        r = r.united(badge->adjusted(-2, -2, 2, 2));
    return r;
}

} // namespace RecordingRegionOverlayGeometry
