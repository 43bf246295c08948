#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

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

// "1280x720": whole points, as the log lines show sizes.
inline QString sizeText(const QSizeF& s) {
    return QString::number(static_cast<qint64>(s.width())) + QLatin1Char('x') +
           QString::number(static_cast<qint64>(s.height()));
}

} // namespace AnnotateImageCoding
