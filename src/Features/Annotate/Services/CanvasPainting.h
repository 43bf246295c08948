#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <functional>

// What the renderer needs of a drawing context beyond QPainter. Every renderer draws in a y-up
// user space (image points, origin at the bottom left); flipTransform() sets that space up once.
namespace CanvasPainting {

// Maps y-up points of a canvas `heightPoints` high onto a y-down device at `scale` pixels per point.
QTransform flipTransform(double heightPoints, double scale);

// Draws an image (or its `source` part) upright into a y-up rectangle.
void drawImageUpright(QPainter& p, const QRectF& target, const QImage& image,
                      const QRectF& source = QRectF());

// Runs `draw` with a local y-down space whose origin is the y-up point `anchor`, for text that
// must not come out mirrored.
void withUprightSpace(QPainter& p, const QPointF& anchor, const std::function<void(QPainter&)>& draw);

// A drop shadow as bitmap contexts define it: offset and blur in device pixels, offset y upward.
struct Shadow {
    QPointF offset;
    double blur = 0;
    QColor color;
};

// Draws what `draw` paints into `p`, with a shadow of its coverage: an alpha layer at device
// resolution, blurred, tinted and offset, goes under it. `userBounds` holds everything `draw`
// paints, in p's user space.
void drawWithShadow(QPainter& p, const Shadow& shadow, const QRectF& userBounds,
                    const std::function<void(QPainter&)>& draw);

// Draws `draw` into a transparent layer over `userBounds` and composites the layer over `p` in
// one step, so that clear blending inside the layer punches holes into the layer only.
void drawInTransparencyLayer(QPainter& p, const QRectF& userBounds,
                             const std::function<void(QPainter&)>& draw);

// A pen whose dash pattern is given in user units (painted, unpainted, …) rather than in pen
// widths; an empty list is solid.
QPen pen(const QColor& color, double width, const QList<double>& dashLengths = {},
         Qt::PenCapStyle cap = Qt::RoundCap, Qt::PenJoinStyle join = Qt::RoundJoin);

} // namespace CanvasPainting
