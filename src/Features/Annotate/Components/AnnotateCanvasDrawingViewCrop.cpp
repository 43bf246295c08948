/*
 * Turns a press and drag in image points into a new crop rectangle, and sets the cursors for crop
 * and resize handles. The press decides between moving the rectangle and dragging one handle, and
 * stores the rectangle as it stood; later steps start from that copy, so clamping and ratio
 * corrections do not build up from step to step. The gesture's flags change at once, while changes
 * to the crop state go through defer.
 */
#include "Features/Annotate/Components/AnnotateCanvasDrawingView.h"

#include "Features/Annotate/Models/CropAspectRatio.h"
#include "Features/Annotate/Services/CropEdgeSnapping.h"
#include "Features/Annotate/State/AnnotateState.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// ---- Crop gestures ----

void AnnotateCanvasDrawingView::handleCropMouseDown(QPointF p) {
    AnnotateState& s = *m_state;
    s.collapseSidebarForCropInteraction();
    if (!s.crop().cropRect()) {
        // This press only lays the rectangle over the image; the next one can grab it.
        defer([this] { m_state->initializeCrop(); });
        return;
    }
    // Only the activation is deferred; the same press goes on to grab a handle or the body.
    if (!s.crop().isCropActive())
        defer([this] { m_state->crop().setCropActive(true); });
    const QRectF rect = *s.crop().cropRect();
    // Handles come before the interior because their hit area reaches inside the rectangle; the
    // other way round, a press just inside a corner would move the crop.
    auto handle = hitTestCropHandle(p, rect);
    if (!handle) {
        if (!rect.contains(p))
            return;
        handle = CropHandle::body;
    }
    if (*handle == CropHandle::body) {
        m_isCropDragging = true;
        // With y up, topLeft() is the lower-left corner. A press at (130, 90) on a rectangle
        // starting at (100, 50) stores (30, 40).
        m_dragOffset = p - rect.topLeft();
    } else {
        m_isCropResizing = true;
        m_activeCropHandle = *handle;
    }
    m_originalCropRect = rect;
}

// The origin is the new minimum corner. The size comes from the press, so a move cannot change it.
void AnnotateCanvasDrawingView::handleCropDrag(QPointF origin) {
    const QRectF moved(origin, m_originalCropRect.size());
    defer([this, moved] { m_state->crop().updateCropRect(moved); });
}

// Works in a fixed order: move the dragged edges, fit the ratio, then snap to image edges. Shift
// locks the proportions the rectangle had at the press and takes precedence over the chosen ratio.
void AnnotateCanvasDrawingView::handleCropResize(CropHandle handle, QPointF p, bool shiftHeld,
                                                 bool commandHeld) {
    const AnnotateState& s = *m_state;
    const QRectF o = m_originalCropRect;
    std::optional<double> ratio;
    if (shiftHeld) {
        // A rectangle without height has no ratio; the resize then stays free.
        if (o.height() > 0)
            ratio = o.width() / o.height();
    } else if (s.crop().cropAspectRatio() != CropAspectRatio::free) {
        ratio = effectiveRatio(s.crop().cropAspectRatio(), s.crop().isCropPortraitOrientation());
    }
    constexpr double minSide = 20;
    // y grows upward: o.top() is the minimum y, o.bottom() the maximum.
    double x = o.left(), y = o.top(), w = o.width(), h = o.height();
    const bool movesLeft =
        handle == CropHandle::topLeft || handle == CropHandle::left || handle == CropHandle::bottomLeft;
    const bool movesRight =
        handle == CropHandle::topRight || handle == CropHandle::right || handle == CropHandle::bottomRight;
    const bool movesTop =
        handle == CropHandle::topLeft || handle == CropHandle::top || handle == CropHandle::topRight;
    const bool movesBottom =
        handle == CropHandle::bottomLeft || handle == CropHandle::bottom || handle == CropHandle::bottomRight;
    // The right edge stays put. For a crop from x 100 to 300, dragging to 290 stops at 280 and
    // leaves the minimum width of 20.
    if (movesLeft) {
        x = std::min(p.x(), o.right() - minSide);
        w = o.right() - x;
    }
    if (movesRight)
        w = std::max(p.x(), o.left() + minSide) - o.left();
    // The top edge is the maximum y, so only the height changes; the bottom edge has to move y as
    // well.
    if (movesTop)
        h = std::max(p.y(), o.top() + minSide) - o.top();
    if (movesBottom) {
        y = std::min(p.y(), o.bottom() - minSide);
        h = o.bottom() - y;
    }
    QRectF r(x, y, w, h);
    if (ratio && *ratio > 0 && handle != CropHandle::body)
        r = applyAspectRatio(r, *ratio, handle, o);
    // Snapping is kept to free resizes, since shifting a single edge would break a fixed ratio.
    if (s.crop().isCropEdgeSnappingEnabled() && !commandHeld && !shiftHeld &&
        s.crop().cropAspectRatio() == CropAspectRatio::free && s.crop().cropEdgeProfile()) {
        // Ten screen points in image points: at display scale 0.5 and zoom 4 this is 5. The floor
        // prevents a division by zero.
        const double tolerance = 10 / std::max(m_displayScale * s.viewport().zoomLevel(), 0.0001);
        r = CropEdgeSnapping::resolve(handle, r, *s.crop().cropEdgeProfile(), tolerance, minSide);
    }
    defer([this, r] { m_state->crop().updateCropRect(r); });
}

// The local flags fall immediately, so the gesture counts as over even before the deferred state
// change runs.
void AnnotateCanvasDrawingView::finishCropGesture() {
    m_isCropResizing = false;
    m_isCropDragging = false;
    m_activeCropHandle.reset();
    defer([this] {
        m_state->crop().setCropResizing(false);
        m_state->crop().setCropShiftLocked(false);
    });
    invalidateDrawing();
}

// ---- Crop handles and cursors ----

std::optional<CropHandle> AnnotateCanvasDrawingView::hitTestCropHandle(QPointF p, const QRectF& r) const {
    // The radius is in image points and at least 15: display scale 1 gives 15, display scale 0.5
    // gives 24.
    const double t = std::max(12 / m_displayScale, 15.0);
    const QPointF mid = r.center();
    const std::pair<CropHandle, QPointF> points[] = {
        {CropHandle::topLeft, {r.left(), r.bottom()}},   {CropHandle::top, {mid.x(), r.bottom()}},
        {CropHandle::topRight, {r.right(), r.bottom()}}, {CropHandle::left, {r.left(), mid.y()}},
        {CropHandle::right, {r.right(), mid.y()}},       {CropHandle::bottomLeft, {r.left(), r.top()}},
        {CropHandle::bottom, {mid.x(), r.top()}},        {CropHandle::bottomRight, {r.right(), r.top()}},
    };
    // The first match wins, so the list order matters on small crops. With a radius of 15, the
    // centre of a 20 by 20 crop is 14.1 from each corner and yields topLeft.
    for (const auto& [handle, point] : points)
        if (QLineF(p, point).length() <= t)
            return handle;
    return std::nullopt;
}

// The ratio is width over height and must be positive. A side handle sets its own dimension and
// the other one grows evenly around its middle; a corner handle trims the excess dimension and
// keeps the opposite corner in place.
QRectF AnnotateCanvasDrawingView::applyAspectRatio(QRectF rect, double ratio, CropHandle handle,
                                                   const QRectF& o) {
    const double w = rect.width(), h = rect.height();
    switch (handle) {
    case CropHandle::top:
    case CropHandle::bottom: {
        const double nw = h * ratio;
        // setX moves only the left edge and so alters the width, which is why setWidth follows. At
        // ratio 2, a rectangle at x 50 that is 200 wide and 150 high becomes 300 wide at x 0.
        rect.setX(rect.x() - (nw - w) / 2);
        rect.setWidth(nw);
        return rect;
    }
    case CropHandle::left:
    case CropHandle::right: {
        const double nh = w / ratio;
        rect.setY(rect.y() - (nh - h) / 2);
        rect.setHeight(nh);
        return rect;
    }
    case CropHandle::body:
        return rect;
    default:
        break;
    }
    const bool leftSide = handle == CropHandle::topLeft || handle == CropHandle::bottomLeft;
    const bool bottomSide = handle == CropHandle::bottomLeft || handle == CropHandle::bottomRight;
    // Too wide for the ratio: the height stays and the width shrinks, so 300 by 100 at ratio 2
    // becomes 200 by 100. A left corner measures back from the fixed right edge.
    if (h > 0 && w / h > ratio) {
        const double nw = h * ratio;
        const double x = leftSide ? o.right() - nw : rect.x();
        return {x, rect.y(), nw, h};
    }
    const double nh = w / ratio;
    // Dragging a bottom corner keeps the top edge (the larger y) of the rectangle at the press.
    const double y = bottomSide ? o.bottom() - nh : rect.y();
    return {rect.x(), y, w, nh};
}

void AnnotateCanvasDrawingView::setCursorForHandle(ResizeHandle handle) {
    switch (handle) {
    case ResizeHandle::top:
    case ResizeHandle::bottom:
        setCursor(Qt::SizeVerCursor);
        return;
    case ResizeHandle::left:
    case ResizeHandle::right:
        setCursor(Qt::SizeHorCursor);
        return;
    default:
        setCursor(Qt::CrossCursor);
        return;
    }
}

void AnnotateCanvasDrawingView::setCursorForCropHandle(CropHandle handle) {
    switch (handle) {
    case CropHandle::topLeft:
    case CropHandle::bottomRight:
        // The hot spot (8, 8) is the middle of the 16 by 16 image.
        setCursor(QCursor(QPixmap::fromImage(diagonalResizeCursorImage(true)), 8, 8));
        return;
    case CropHandle::topRight:
    case CropHandle::bottomLeft:
        setCursor(QCursor(QPixmap::fromImage(diagonalResizeCursorImage(false)), 8, 8));
        return;
    case CropHandle::top:
    case CropHandle::bottom:
        setCursor(Qt::SizeVerCursor);
        return;
    case CropHandle::left:
    case CropHandle::right:
        setCursor(Qt::SizeHorCursor);
        return;
    case CropHandle::body:
        setCursor(Qt::OpenHandCursor);
        return;
    }
}

QImage AnnotateCanvasDrawingView::diagonalResizeCursorImage(bool nwse) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The points are y-up; the image rows run downward.
    auto at = [](double x, double y) { return QPointF(x, 16 - y); };
    QPainterPath path;
    const QPointF a = nwse ? at(3, 13) : at(13, 13);
    const QPointF b = nwse ? at(13, 3) : at(3, 3);
    path.moveTo(a);
    path.lineTo(b);
    // Each arm runs five units from its tip along one axis, so two arms make one arrowhead.
    const QPointF armsA[2] = {nwse ? at(3, 8) : at(13, 8), at(8, 13)};
    const QPointF armsB[2] = {nwse ? at(13, 8) : at(3, 8), at(8, 3)};
    for (const QPointF& arm : armsA) {
        path.moveTo(a);
        path.lineTo(arm);
    }
    for (const QPointF& arm : armsB) {
        path.moveTo(b);
        path.lineTo(arm);
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // White under black: visible on any background.
    p.strokePath(path, QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(path, QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    return image;
}
