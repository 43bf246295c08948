/*
 * Turns an image into file bytes by choosing an encoder from the extension. WebP leaves first and
 * gets no density; for JPEG and PNG the pixel density becomes dots per metre. PNG has two routes,
 * the threaded encoder for the pixel formats it supports and Qt's writer for the others, and both
 * write the same density.
 */
#include "Services/FileAccess/ImageFileEncoding.h"

#include "Platform/Foundation/ImageEncoding.h"
#include "Platform/Foundation/PngEncoding.h"
#include "Services/FileAccess/WebPEncoderService.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace ImageFileEncoding {

double sourceImageScale(const QImage& image) {
    const QSizeF points = image.deviceIndependentSize();
    if (points.width() <= 0 || points.height() <= 0 || image.isNull())
        return 1;
    // The larger of the two ratios wins, and anything below 1 is raised to 1: 3840 pixels across
    // 1920 points give 2.
    const double s = std::max(image.width() / points.width(), image.height() / points.height());
    return s > 1 ? s : 1;
}

std::optional<QByteArray> imageData(const QImage& image, const QString& extensionIn) {
    if (image.isNull())
        return std::nullopt;
    const QString extension = extensionIn.toLower();
    if (extension == u"webp")
        return WebPEncoderService::encode(image, 0.85);
    const double density = sourceImageScale(image);
    // An inch is 0.0254 metres, so density 1 gives 72 / 0.0254, rounded to 2835, and density 2
    // gives 5669.
    const int dotsPerMeter = int(std::lround(72 * std::max(density, 1.0) / 0.0254));
    if (extension == u"jpg" || extension == u"jpeg")
        return ImageEncoding::jpegData(image, 0.9, dotsPerMeter);
    // The threaded writer of the captures: a 4K edit is written in a fraction of Qt's time.
    if (PngEncoding::supportsFormat(image.format())) {
        PngEncoding::Options options;
        options.dotsPerMeter = dotsPerMeter;
        return PngEncoding::encode(image, options);
    }
    // The copy shares its pixels until the density is set, which detaches it, so the caller's
    // image keeps its own density.
    QImage png = image;
    png.setDotsPerMeterX(dotsPerMeter);
    png.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(png))
        return std::nullopt;
    return bytes;
}

} // namespace ImageFileEncoding
