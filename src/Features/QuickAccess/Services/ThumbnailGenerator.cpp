/*
 * Makes card thumbnails from image files and movies, and draws a placeholder for when there is
 * none. generate() moves generateBlocking() to a worker thread, which picks the image or the movie
 * path by the file suffix. Images are retried and decoded near their final size; movies give a
 * frame and a duration that can each be absent on their own. Both paths end in fittedInSquare()
 * with rounded sides.
 */
#include "ThumbnailGenerator.h"

#include "Platform/Media/MediaFrameReader.h"
#include "Platform/Media/MediaProperties.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Extensions/ImageFitting.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QThread>
#include <QtConcurrentRun>

#include <cmath>

namespace ThumbnailGenerator {

namespace {

// The size to decode a `full`-sized image at so that its longer side is at most `maxSize`, rounded
// as the thumbnails round; invalid when it needs no shrinking or its size is unknown.
QSize decodedSize(QSize full, double maxSize) {
    if (full.width() <= 0 || full.height() <= 0)
        return {};
    // For 4000x3000 and a maxSize of 400 the scale is 0.1, which gives 400x300.
    const double scale = maxSize / std::max(full.width(), full.height());
    if (scale >= 1)
        return {};
    // At least 1 pixel a side: 5000x2 at 200 has the scale 0.04, and its height of 0.08 would
    // round to 0, an empty size.
    return {std::max(1, int(std::round(full.width() * scale))),
            std::max(1, int(std::round(full.height() * scale)))};
}

std::optional<QImage> fromImageFile(const QString& path, double maxSize) {
    // The waits before each attempt, so a file that is still missing or incomplete gets up to 400
    // ms to become readable. The sleeps block the calling thread.
    constexpr int delaysMs[] = {0, 100, 300};
    const QString name = QFileInfo(path).fileName();
    QImage image;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (delaysMs[attempt - 1] > 0)
            QThread::msleep(delaysMs[attempt - 1]);
        if (!QFileInfo::exists(path)) {
            logDebug(DiagnosticLogCategory::ui,
                     QStringLiteral("File not found on attempt %1: %2").arg(attempt).arg(name));
            continue;
        }
        QImageReader reader(path);
        // The orientation is applied after scaling, while size() reports the stored one. The
        // longer side is the same either way: 4000x3000 scaled to 400x300 may come out as 300x400.
        reader.setAutoTransform(true);
        // Decoded at the thumbnail's size: a full-size decode of a large capture only to shrink it
        // costs its whole pixel buffer.
        if (const QSize size = decodedSize(reader.size(), maxSize); size.isValid())
            reader.setScaledSize(size);
        image = reader.read();
        if (!image.isNull())
            break;
        logDebug(DiagnosticLogCategory::ui,
                 QStringLiteral("Image load failed on attempt %1: %2").arg(attempt).arg(name));
    }
    if (image.isNull()) {
        logErrorMessage(DiagnosticLogCategory::ui,
                        QStringLiteral("Thumbnail generation failed after %1 attempts: %2").arg(3).arg(name));
        return std::nullopt;
    }
    if (image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    // Still needed when the reader could not tell the size in advance and the image was decoded in
    // full.
    return fittedInSquare(image, maxSize, SideRounding::round);
}

} // namespace

bool isVideoFile(const QUrl& url) {
    // Only the part after the last dot counts, so "clip.old.MP4" is a movie.
    const QString ext = QFileInfo(url.toLocalFile()).suffix().toLower();
    return ext == QLatin1String("mov") || ext == QLatin1String("mp4") || ext == QLatin1String("m4v");
}

ThumbnailResult generateBlocking(const QUrl& url, double maxSize, MediaFrameReader* reader) {
    const QString path = url.toLocalFile();
    if (!isVideoFile(url))
        return {fromImageFile(path, maxSize), std::nullopt};
    ThumbnailResult result;
    // Read apart from the frame, so a movie whose frame fails still returns its length.
    if (const auto properties = MediaProperties::read(path))
        result.duration = properties->durationSeconds;
    MediaFrameReader& frames = reader ? *reader : MediaFrameReader::shared();
    // The frame is requested with a limit of twice maxSize and shrunk afterwards; 100.3 gives
    // ceil(200.6) = 201.
    const int limit = int(std::ceil(maxSize * 2));
    auto frame = frames.frameAt(path, 0, QSize(limit, limit));
    if (!frame) {
        logErrorMessage(DiagnosticLogCategory::ui, QStringLiteral("Failed to generate video thumbnail"),
                        LogContext{{QStringLiteral("fileName"), url.fileName()}});
        return result;
    }
    result.thumbnail = fittedInSquare(*frame, maxSize, SideRounding::round);
    return result;
}

QCoro::Task<ThumbnailResult> generate(QUrl url, double maxSize, MediaFrameReader* reader) {
    // The job copies the URL but only the pointer to the reader, so a reader passed in must live
    // until the task is done.
    auto job = QtConcurrent::run([url, maxSize, reader] { return generateBlocking(url, maxSize, reader); });
    co_return co_await job;
}

QImage placeholderThumbnail(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the corners outside the rounded rectangle are never
    // painted.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor grey(142, 142, 147);
    grey.setAlphaF(0.3f);
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(0, 0, size, size), 8, 8);
    grey.setAlphaF(0.5f);
    p.setBrush(grey);
    // Centred: at size 100 the circle starts at 30, 30 and is 40 wide.
    p.drawEllipse(QRectF(0.3 * size, 0.3 * size, 0.4 * size, 0.4 * size));
    return image;
}

QImage scaleImage(const QImage& image, double maxSize) {
    return fittedInSquare(image, maxSize, SideRounding::round);
}

QImage truncatingScaleImage(const QImage& image, double maxSize) {
    return fittedInSquare(image, maxSize, SideRounding::truncate);
}

} // namespace ThumbnailGenerator

QImage ThumbnailResult::imageOrPlaceholder(int size) const {
    // The size applies only to the placeholder; an existing thumbnail keeps its own.
    return thumbnail ? *thumbnail : ThumbnailGenerator::placeholderThumbnail(size);
}
