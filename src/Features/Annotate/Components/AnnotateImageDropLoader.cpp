/*
 * Turns dropped data into a decoded image together with its encoded bytes. load() tries encoded
 * image formats first, then an already decoded image, then the first local image file. It reads
 * the mime data before returning, and leaves decoding, PNG encoding and file reading to a worker.
 * The completion runs on that worker thread, so a caller that touches widgets must switch threads
 * itself.
 */
#include "Features/Annotate/Components/AnnotateImageDropLoader.h"

#include "Platform/Foundation/LocalFileName.h"
#include "Services/FileAccess/WebPEncoderService.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>
#include <QtConcurrentRun>

namespace AnnotateImageDropLoader {

QImage decode(const QByteArray& bytes) {
    // A WebP file has "RIFF" at byte 0, a four-byte size, then "WEBP" at byte 8. Shorter input
    // simply fails the comparison.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return WebPEncoderService::decode(bytes, qint64(allocationLimitMegabytes) * 1024 * 1024);
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // An image needing more memory than this makes read() return a null image, which fromBytes()
    // reports as nullopt.
    reader.setAllocationLimit(allocationLimitMegabytes);
    // Applies the orientation stored in the file, so a rotated photo arrives upright.
    reader.setAutoTransform(true);
    return reader.read();
}

namespace {
std::optional<QUrl> firstImageFile(const QMimeData& mime) {
    const QMimeDatabase types;
    for (const QUrl& url : mime.urls()) {
        if (!LocalFileName::fromUrl(url)) // another file's name, once decoded, when it is not UTF-8
            continue;
        if (types.mimeTypeForFile(url.toLocalFile()).name().startsWith(QLatin1String("image/")))
            return url;
    }
    return std::nullopt;
}

std::optional<AnnotateDroppedImage> fromBytes(const QByteArray& bytes) {
    QImage image = decode(bytes);
    if (image.isNull())
        return std::nullopt;
    return AnnotateDroppedImage{std::make_shared<const QImage>(std::move(image)), bytes};
}

void runInBackground(std::function<std::optional<AnnotateDroppedImage>()> work,
                     std::function<void(std::optional<AnnotateDroppedImage>)> completion) {
    // The future is not kept: the completion reports the result.
    (void)QtConcurrent::run(
        [work = std::move(work), completion = std::move(completion)] { completion(work()); });
}
} // namespace

// True means the completion will be called, with nullopt if the work fails; false means it will
// not be called at all.
bool load(const QMimeData& mime, std::function<void(std::optional<AnnotateDroppedImage>)> completion) {
    // Encoded image bytes keep the original; a decoded image is kept as PNG.
    for (const QString& format : mime.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        const QByteArray bytes = mime.data(format);
        // An announced format may deliver nothing; the next one is tried. The first with data is
        // final, even if decoding it fails later.
        if (bytes.isEmpty())
            continue;
        runInBackground([bytes] { return fromBytes(bytes); }, std::move(completion));
        return true;
    }
    if (mime.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        runInBackground(
            [image]() -> std::optional<AnnotateDroppedImage> {
                if (image.isNull())
                    return std::nullopt;
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                return AnnotateDroppedImage{std::make_shared<const QImage>(image), png};
            },
            std::move(completion));
        return true;
    }
    const auto url = firstImageFile(mime);
    if (!url)
        return false;
    const QString path = url->toLocalFile();
    runInBackground(
        [path]() -> std::optional<AnnotateDroppedImage> {
            QFile file(path);
            // The size is checked before reading, so an oversized file never enters memory; one of
            // exactly the maximum is accepted.
            if (!file.open(QIODevice::ReadOnly) || file.size() > maximumFileBytes)
                return std::nullopt;
            return fromBytes(file.readAll());
        },
        std::move(completion));
    return true;
}

} // namespace AnnotateImageDropLoader
