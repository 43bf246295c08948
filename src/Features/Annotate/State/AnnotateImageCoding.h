#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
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

// The decoded image, or null for bytes that are no image.
inline std::shared_ptr<const QImage> decodedImage(const QByteArray& bytes) {
    QImage image;
    if (!image.loadFromData(bytes))
        return nullptr;
    return std::make_shared<const QImage>(std::move(image));
}

// "1280x720": whole points, as the log lines show sizes.
inline QString sizeText(const QSizeF& s) {
    return QString::number(static_cast<qint64>(s.width())) + QLatin1Char('x') +
           QString::number(static_cast<qint64>(s.height()));
}

// "(10, 20, 300.5, 200)": a rectangle as the log lines show it.
inline QString rectText(const QRectF& r) {
    const QLocale c = QLocale::c();
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(c.toString(r.x()), c.toString(r.y()), c.toString(r.width()), c.toString(r.height()));
}

} // namespace AnnotateImageCoding
