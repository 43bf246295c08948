#include "Features/Annotate/Services/CanvasPainting.h"
#include "Platform/ImageFilters/ImageFilters.h"

#include <algorithm>
#include <cmath>

namespace CanvasPainting {

QTransform flipTransform(double heightPoints, double scale) {
    return QTransform(scale, 0, 0, -scale, 0, heightPoints * scale);
}

void drawImageUpright(QPainter& p, const QRectF& target, const QImage& image, const QRectF& source) {
    if (image.isNull() || target.isEmpty())
        return;
    p.save();
    // Mirror about the target's horizontal centre line so row 0 lands at the top (maximum y).
    p.translate(0, target.top() + target.bottom());
    p.scale(1, -1);
    const QRectF src = source.isNull() ? QRectF(0, 0, image.width(), image.height()) : source;
    p.drawImage(target, image, src);
    p.restore();
}

void withUprightSpace(QPainter& p, const QPointF& anchor, const std::function<void(QPainter&)>& draw) {
    p.save();
    p.translate(anchor);
    p.scale(1, -1);
    draw(p);
    p.restore();
}

namespace {

// The pixel size of what `p` paints on (an image's pixels, a widget's logical size times its ratio).
QSize deviceSize(const QPainter& p) {
    const QPaintDevice* device = p.device();
    if (device->devType() == QInternal::Image)
        return static_cast<const QImage*>(device)->size();
    const double dpr = device->devicePixelRatioF();
    return QSize(int(std::ceil(device->width() * dpr)), int(std::ceil(device->height() * dpr)));
}

// The device rectangle of `userBounds` grown by `margin` pixels and cut to the device and clip.
QRect deviceRect(const QPainter& p, const QRectF& userBounds, double margin) {
    const QRectF mapped = p.deviceTransform().mapRect(userBounds).adjusted(-margin, -margin, margin, margin);
    QRect rect = mapped.toAlignedRect().intersected(QRect(QPoint(0, 0), deviceSize(p)));
    if (p.hasClipping()) {
        const QRectF clip =
            p.deviceTransform().mapRect(p.clipBoundingRect()).adjusted(-margin, -margin, margin, margin);
        rect = rect.intersected(clip.toAlignedRect());
    }
    return rect;
}

QImage layerFor(const QRect& rect) {
    QImage layer(rect.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

void drawIntoLayer(QImage& layer, const QPainter& p, const QRect& rect,
                   const std::function<void(QPainter&)>& draw) {
    QPainter q(&layer);
    q.setRenderHints(p.renderHints());
    q.setTransform(p.deviceTransform() * QTransform::fromTranslate(-rect.x(), -rect.y()));
    draw(q);
}

// Draws a device-pixel image at a device-pixel position, whatever the painter's ratio.
void drawAtDevicePixels(QPainter& p, QPointF devicePosition, const QImage& image) {
    const double dpr = p.device()->devicePixelRatioF();
    p.save();
    p.resetTransform();
    p.drawImage(QRectF(devicePosition / dpr, QSizeF(image.size()) / dpr), image);
    p.restore();
}

} // namespace

void drawWithShadow(QPainter& p, const Shadow& shadow, const QRectF& userBounds,
                    const std::function<void(QPainter&)>& draw) {
    if (shadow.color.alpha() == 0) {
        draw(p);
        return;
    }
    const double margin =
        std::ceil(shadow.blur * 2 + std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y())));
    const QRect rect = deviceRect(p, userBounds, margin);
    if (rect.isEmpty())
        return;
    QImage layer = layerFor(rect);
    drawIntoLayer(layer, p, rect, draw);

    // The shadow is the layer's coverage, blurred (the blur read as two standard deviations).
    // Without the filters the shadow stays sharp.
    QImage alpha(layer.size(), QImage::Format_Alpha8);
    for (int y = 0; y < layer.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        uchar* out = alpha.scanLine(y);
        for (int x = 0; x < layer.width(); ++x)
            out[x] = uchar(qAlpha(row[x]));
    }
    if (shadow.blur > 0)
        ImageFilters::shared().gaussianBlur(alpha, shadow.blur / 2, 0, ImageFilters::Border::zero);
    QImage tinted(layer.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor c = shadow.color.toRgb();
    for (int y = 0; y < tinted.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        const uchar* a = alpha.constScanLine(y);
        for (int x = 0; x < tinted.width(); ++x) {
            const double k = a[x] / 255.0 * c.alphaF();
            row[x] = qRgba(int(std::lround(c.red() * k)), int(std::lround(c.green() * k)),
                           int(std::lround(c.blue() * k)), int(std::lround(255 * k)));
        }
    }
    // A positive y offset moves the shadow up, which is towards smaller device rows.
    drawAtDevicePixels(p, QPointF(rect.x() + shadow.offset.x(), rect.y() - shadow.offset.y()), tinted);
    drawAtDevicePixels(p, rect.topLeft(), layer);
}

void drawInTransparencyLayer(QPainter& p, const QRectF& userBounds,
                             const std::function<void(QPainter&)>& draw) {
    const QRect rect = deviceRect(p, userBounds, 1);
    if (rect.isEmpty())
        return;
    QImage layer = layerFor(rect);
    drawIntoLayer(layer, p, rect, draw);
    drawAtDevicePixels(p, rect.topLeft(), layer);
}

QPen pen(const QColor& color, double width, const QList<double>& dashLengths, Qt::PenCapStyle cap,
         Qt::PenJoinStyle join) {
    QPen result(color, width, Qt::SolidLine, cap, join);
    if (!dashLengths.isEmpty()) {
        // Qt measures dashes in pen widths; a zero-length dash still draws its round cap (a dot).
        const double unit = width > 0 ? width : 1;
        QList<qreal> pattern;
        for (double length : dashLengths)
            pattern.append(std::max(length / unit, 1e-6));
        result.setDashPattern(pattern);
    }
    return result;
}

} // namespace CanvasPainting
