/*
 * Encodes an image as JPEG in memory, first laying it over white because JPEG stores no
 * transparency.
 */
#include "Platform/Foundation/ImageEncoding.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ImageEncoding {

QImage flattenedOntoWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    // Set before painting, so that image and painter share one scale: 200x100 pixels at ratio 2
    // are drawn as 100x50 units and fill the whole copy.
    opaque.setDevicePixelRatio(image.devicePixelRatio());
    opaque.setDotsPerMeterX(image.dotsPerMeterX());
    opaque.setDotsPerMeterY(image.dotsPerMeterY());
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(QRectF(QPointF(0, 0), image.deviceIndependentSize()), image);
    painter.end();
    return opaque;
}

std::optional<QByteArray> jpegData(const QImage& image, double quality, std::optional<int> dotsPerMeter) {
    if (image.isNull())
        return std::nullopt;
    QImage opaque = flattenedOntoWhite(image);
    if (dotsPerMeter) {
        opaque.setDotsPerMeterX(*dotsPerMeter);
        opaque.setDotsPerMeterY(*dotsPerMeter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Quality runs from 0 to 1 and is clamped before scaling: 0.85 gives 85, and 1.7 gives 100.
    writer.setQuality(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
    if (!writer.write(opaque))
        return std::nullopt;
    return bytes;
}

} // namespace ImageEncoding
