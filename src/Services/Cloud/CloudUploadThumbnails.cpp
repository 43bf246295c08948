/*
 * Makes small JPEG previews of uploaded images and videos and stores them in one folder, named by
 * record id. Images are decoded and written on the calling thread; a video frame is read on a
 * worker, and both paths end in `write`. Video jobs use this object, so they are kept in
 * `m_pending` and waited for before it is destroyed. Failures are logged and not returned.
 */
#include "CloudUploadThumbnails.h"

#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/ImageEncoding.h"
#include "Platform/Media/MediaFrameReader.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrentRun>
#include <algorithm>
#include <cmath>

namespace {

constexpr auto thumbnailLog = DiagnosticLogCategory::cloud;

// Fits the image into 200 × 200 without enlarging it: 4000 × 3000 gives a scale of 0.05 and 200 ×
// 150, while 100 × 50 is returned as it is. The lower bound of 1 keeps thin images valid: 5000 ×
// 10 would round to a height of 0 and becomes 200 × 1.
QImage scaledThumbnail(const QImage& source) {
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return {};
    const double scale = std::min({200.0 / source.width(), 200.0 / source.height(), 1.0});
    const QSize size(std::max(1, int(std::lround(source.width() * scale))),
                     std::max(1, int(std::lround(source.height() * scale))));
    if (size == source.size())
        return source;
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// An encoding failure becomes an empty array, which `write` tests for.
QByteArray jpegData(const QImage& image) {
    return ImageEncoding::jpegData(image, 0.7).value_or(QByteArray());
}

} // namespace

CloudUploadThumbnails::CloudUploadThumbnails(QString directory, MediaFrameReader* frameReader)
    : m_directory(std::move(directory)), m_frameReader(frameReader) {}

// Running video jobs hold a plain pointer to this object and would use it after its end without
// this wait.
CloudUploadThumbnails::~CloudUploadThumbnails() {
    waitForPending();
}

QString CloudUploadThumbnails::path(const QUuid& recordId) const {
    return QDir(m_directory)
        .filePath(recordId.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg"));
}

// Runs on the caller's thread for images and on a worker for videos. The one member it reads is
// `m_directory`, which no method changes after construction.
void CloudUploadThumbnails::write(const QImage& image, const QUuid& recordId, const QString& fileName,
                                  bool video) {
    const LogContext context{{QStringLiteral("fileName"), fileName}};
    const QByteArray jpeg = jpegData(scaledThumbnail(image));
    if (jpeg.isEmpty()) {
        if (!video)
            logWarning(thumbnailLog, QStringLiteral("Cloud upload thumbnail encoding failed"), context);
        return;
    }
    const QString failure = video ? QStringLiteral("Cloud upload video thumbnail extraction failed")
                                  : QStringLiteral("Cloud upload thumbnail directory creation failed");
    if (!QDir().mkpath(m_directory)) {
        logErrorMessage(thumbnailLog, failure, context);
        return;
    }
    // The atomic write keeps a reader from seeing a half-written JPEG under the final name.
    if (auto written = FileOperations::writeAtomically(path(recordId), jpeg); !written)
        logErrorMessage(thumbnailLog, video ? failure : QStringLiteral("Cloud upload thumbnail write failed"),
                        LogContext{{QStringLiteral("fileName"), fileName},
                                   {QStringLiteral("error"), written.error().message}});
}

void CloudUploadThumbnails::save(const QUrl& fileURL, const QUuid& recordId) {
    QImageReader reader(fileURL.toLocalFile());
    // Applies the orientation stored in the image's metadata, so a photo taken sideways gets an
    // upright thumbnail.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        logWarning(thumbnailLog, QStringLiteral("Cloud upload thumbnail skipped; image could not be loaded"),
                   LogContext{{QStringLiteral("fileName"), fileURL.fileName()}});
        return;
    }
    write(image, recordId, fileURL.fileName(), false);
}

void CloudUploadThumbnails::saveVideo(const QUrl& fileURL, const QUuid& recordId) {
    // The movie module loads with the first movie upload, not with the manager.
    MediaFrameReader* reader = m_frameReader ? m_frameReader : &MediaFrameReader::shared();
    const QString path = fileURL.toLocalFile();
    const QString fileName = fileURL.fileName();
    // The reader applies the track's rotation, so a portrait recording comes out upright.
    m_pending.append(QtConcurrent::run([this, reader, path, fileName, recordId] {
        auto frame = reader->frameAt(path, 0, {});
        if (!frame) {
            logErrorMessage(thumbnailLog, QStringLiteral("Cloud upload video thumbnail extraction failed"),
                            LogContext{{QStringLiteral("fileName"), fileName}});
            return;
        }
        write(*frame, recordId, fileName, true);
    }));
    // Drops finished jobs, so the list does not grow with each video uploaded.
    m_pending.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
}

void CloudUploadThumbnails::waitForPending() {
    for (auto& future : m_pending)
        future.waitForFinished();
    m_pending.clear();
}

// Having no thumbnail is normal, for instance when the image could not be loaded, so it is not
// logged as a failure.
void CloudUploadThumbnails::remove(const QUuid& recordId) {
    const QString file = path(recordId);
    if (!QFileInfo::exists(file))
        return;
    if (!QFile::remove(file))
        logErrorMessage(thumbnailLog, QStringLiteral("Cloud upload thumbnail cleanup failed"),
                        LogContext{{QStringLiteral("recordId"), recordId.toString(QUuid::WithoutBraces)}});
}
