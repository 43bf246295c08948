/*
 * Paints the pending crop over the canvas, and paints nothing while there is no crop rectangle. A
 * crop in document coordinates is mapped to display space, multiplied by the zoom and drawn with
 * the painter moved to the canvas origin. The geometry setters and the crop state's `changed`
 * signal each schedule a repaint, so nothing is cached between paints.
 */
#include "Features/Annotate/Components/AnnotateCropOverlayView.h"

#include "Features/Annotate/Components/CanvasDisplayMapping.h"

#include "Features/Annotate/State/AnnotateCropState.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

AnnotateCropOverlayView::AnnotateCropOverlayView(AnnotateCropState& crop, QWidget* parent)
    : QWidget(parent), m_crop(&crop) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    connect(&crop, &AnnotateCropState::changed, this, qOverload<>(&QWidget::update));
}

void AnnotateCropOverlayView::setGeometryInputs(double scale, const QRectF& canvasBounds) {
    m_scale = scale;
    m_canvasBounds = canvasBounds;
    update();
}

void AnnotateCropOverlayView::setPlacement(QPointF origin, double zoom) {
    m_origin = origin;
    m_zoom = zoom;
    update();
}

// Applies the display scale but neither zoom nor origin; `paintEvent` adds those.
QRectF AnnotateCropOverlayView::scaledCropRect(const QRectF& r) const {
    return CanvasDisplayMapping::displayRect(r, m_canvasBounds, m_scale);
}

// Expects a rectangle with y pointing down, so that `top` is the upper edge on screen. The body
// has no handle of its own and yields the centre.
QPointF AnnotateCropOverlayView::handlePosition(CropHandle handle, const QRectF& r) {
    switch (handle) {
    case CropHandle::topLeft:
        return r.topLeft();
    case CropHandle::top:
        return {r.center().x(), r.top()};
    case CropHandle::topRight:
        return r.topRight();
    case CropHandle::left:
        return {r.left(), r.center().y()};
    case CropHandle::right:
        return {r.right(), r.center().y()};
    case CropHandle::bottomLeft:
        return r.bottomLeft();
    case CropHandle::bottom:
        return {r.center().x(), r.bottom()};
    case CropHandle::bottomRight:
        return r.bottomRight();
    case CropHandle::body:
        break;
    }
    return r.center();
}

// Returns the pieces above, below, left and right of the crop. The side pieces span only the
// crop's height, so the translucent fills do not overlap and darken twice. For a 100 × 80
// container and a 50 × 30 crop at (10, 20), they cover y 0 to 20, y 50 to 80, x 0 to 10 and x 60
// to 100. A crop reaching past an edge gives that piece zero thickness.
QList<QRectF> AnnotateCropOverlayView::dimmingPieces(const QRectF& r, QSizeF c) {
    const double w = c.width(), h = c.height();
    auto centred = [](QPointF centre, double width, double height) {
        return QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
    };
    return {
        centred({w / 2, r.top() / 2}, w, std::max(r.top(), 0.0)),
        centred({w / 2, (h + r.bottom()) / 2}, w, std::max(h - r.bottom(), 0.0)),
        centred({r.left() / 2, r.center().y()}, std::max(r.left(), 0.0), r.height()),
        centred({(w + r.right()) / 2, r.center().y()}, std::max(w - r.right(), 0.0), r.height()),
    };
}

QString AnnotateCropOverlayView::dimensionText(const QRectF& r) {
    return QStringLiteral("%1 × %2").arg(qint64(r.width())).arg(qint64(r.height()));
}

namespace {
// A white shape with a thin dark halo, readable on any image.
void fillWithShadow(QPainter& p, const QPainterPath& path) {
    p.save();
    // The pen is centred on the outline, so the white fill drawn afterwards covers its inner half
    // and leaves a halo one unit wide.
    p.setPen(QPen(QColor(0, 0, 0, 128), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
    p.fillPath(path, Qt::white);
}
QPainterPath bar(QPointF centre, double width, double height) {
    QPainterPath path;
    path.addRect(QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height));
    return path;
}
} // namespace

void AnnotateCropOverlayView::paintEvent(QPaintEvent*) {
    if (!m_crop || !m_crop->cropRect())
        return;
    // The document rectangle is kept for the size text, which must not change with scale or zoom.
    const QRectF document = *m_crop->cropRect();
    const QRectF display = scaledCropRect(document);
    // Positions follow the zoom; the container is the zoomed canvas.
    const QRectF s(m_origin + display.topLeft() * m_zoom, display.size() * m_zoom);
    const QSizeF container = m_canvasBounds.size() * m_scale * m_zoom;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(m_origin);
    // Takes the origin off again, because the painter is already translated by it. At zoom 2, a
    // display rectangle at x 10 and 50 wide becomes x 20 and 100 wide here.
    const QRectF local = s.translated(-m_origin);
    for (const QRectF& piece : dimmingPieces(local, container))
        p.fillRect(piece, QColor(0, 0, 0, 153));
    p.save();
    // The dark line is twice as wide as the white one drawn over it, which leaves 0.75 visible on
    // either side.
    p.setPen(QPen(QColor(0, 0, 0, 128), 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawRect(local);
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawRect(local);
    p.restore();
    if (m_crop->showCropGrid()) {
        const QColor grid(255, 255, 255, 102);
        // For a crop 90 wide the vertical lines stand 30 and 60 from its left edge.
        for (int i = 1; i <= 2; ++i) {
            p.fillRect(bar({local.left() + local.width() * i / 3, local.center().y()}, 0.5, local.height())
                           .boundingRect(),
                       grid);
            p.fillRect(bar({local.center().x(), local.top() + local.height() * i / 3}, local.width(), 0.5)
                           .boundingRect(),
                       grid);
        }
    }
    const double length = m_cornerHandleLength, thickness = 3;
    for (const CropHandle handle : CropHandles::corners) {
        const QPointF at = handlePosition(handle, local);
        const bool leftSide = handle == CropHandle::topLeft || handle == CropHandle::bottomLeft;
        const bool topSide = handle == CropHandle::topLeft || handle == CropHandle::topRight;
        // Each bar is shifted by half its length toward the inside of the crop, so the two form an
        // L at the corner. With length 20, the top-left horizontal bar runs from the corner to 20
        // right of it.
        QPainterPath l = bar(at + QPointF(leftSide ? length / 2 : -length / 2, 0), length, thickness);
        l.addPath(bar(at + QPointF(0, topSide ? length / 2 : -length / 2), thickness, length));
        // Merging the bars removes the outlines inside their overlap, which the path's odd-even
        // fill would also leave unpainted.
        fillWithShadow(p, l.simplified());
    }
    for (const CropHandle handle : CropHandles::edges) {
        const QPointF at = handlePosition(handle, local);
        const bool horizontal = handle == CropHandle::top || handle == CropHandle::bottom;
        fillWithShadow(p, bar(at, horizontal ? 24 : thickness, horizontal ? thickness : 24));
    }
    // The size, 24 display points below the lower edge.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    const QString text = dimensionText(document);
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    // Adds 8 on the left and right of the text and 4 above and below. Text 14 high gives a capsule
    // 22 high, from 13 to 35 below the crop.
    const QRectF capsule(local.center().x() - textSize.width() / 2 - 8,
                         local.bottom() + 24 - textSize.height() / 2 - 4, textSize.width() + 16,
                         textSize.height() + 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 191));
    p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(capsule, Qt::AlignCenter, text);
}
