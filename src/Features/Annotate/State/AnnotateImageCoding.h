#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

// The small encodings the editor state shares between its files.
namespace AnnotateImageCoding {

// PNG bytes of an image; empty when it cannot be encoded.
inline QByteArray pngData(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

// Every road into the editor (a file opened, pasted, dropped, imported, a stored session) decodes
// within this many megabytes of pixels: a 12000 × 12000 image fits, a 30000 × 30000 bomb does not.
inline constexpr int decoderAllocationLimitMB = 1024;

// Whether an image of this size decodes within the limit, at 32 bits a pixel.
inline bool fitsDecoderLimit(QSize size) {
    return size.isValid() && !size.isEmpty() &&
           qint64(size.width()) * size.height() * 4 <= qint64(decoderAllocationLimitMB) * 1024 * 1024;
}

// The decoded image, or null for bytes that are no image or would not fit the limit.
inline std::shared_ptr<const QImage> decodedImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    QImageReader reader(&buffer);
    reader.setAllocationLimit(decoderAllocationLimitMB);
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    return std::make_shared<const QImage>(std::move(image));
}

// "(10, 20, 300.5, 200)": a rectangle as the log lines show it.
inline QString rectText(const QRectF& r) {
    const QLocale c = QLocale::c();
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(c.toString(r.x()), c.toString(r.y()), c.toString(r.width()), c.toString(r.height()));
}

} // namespace AnnotateImageCoding
