/*
 * Supplies small preview images for capture records, from memory, from a JPEG on disk, or newly
 * made from the source file. loadThumbnailImage() answers memory hits at once and hands other
 * requests to a worker pool, where requests for the same key share one job. The worker reuses a
 * readable file or generates, saves and caches a new one, then delivers the result through
 * MainThread::async. m_stateMutex guards the in-flight requests and the index of memory keys by
 * record, which deleteThumbnail() needs to find a record's cached images.
 */
#include "HistoryThumbnailGenerator.h"

#include "CaptureHistoryStore.h"
#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/ImageEncoding.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Media/MediaFrameReader.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr auto thumbnailCategory = DiagnosticLogCategory::history;

// Makes the path absolute and resolves "." and "..", so that two spellings of one path compare
// equal. Symbolic links are not resolved.
QString standardizedPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// 0 on success, else the system's error number.
int removeFile(const QString& path) {
    return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

DiagnosticError thumbnailPosixError(int err) {
    return {QStringLiteral("NSPOSIXErrorDomain"), err, QString::fromLocal8Bit(std::strerror(err)),
            std::nullopt};
}

// Shrinks to fit a square and never enlarges. With a limit of 200, 1000x500 becomes 200x100. A
// very thin 10000x10 would scale to 200x0, so each side is raised to at least 1.
QSize fitted(QSize size, int limit) {
    const QSize box(limit, limit);
    if (size.width() <= limit && size.height() <= limit)
        return size;
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

HistoryThumbnailGenerator::HistoryThumbnailGenerator(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_thumbnailsDirectory(dependencies.thumbnailsDirectory.isEmpty() ? defaultThumbnailsDirectory()
                                                                       : dependencies.thumbnailsDirectory),
      m_frameReader(dependencies.frameReader),
      m_updateThumbnailPath(std::move(dependencies.updateThumbnailPath)),
      m_memoryCache(memoryCountLimit, memoryCostLimit) {
    // Half of the ideal thread count, but no fewer than two: 8 gives 4, and 2 still gives 2.
    m_workers.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m_thumbnailsDirectory.toStdString()), ec);
    // Construction goes on after this failure. A thumbnail that cannot be written later is
    // reported by saveThumbnail().
    if (ec)
        DiagnosticLogger::shared().logError(
            thumbnailCategory,
            {QStringLiteral("NSPOSIXErrorDomain"), ec.value(), QString::fromStdString(ec.message()), {}},
            QStringLiteral("History thumbnail directory creation failed"));
}

HistoryThumbnailGenerator::~HistoryThumbnailGenerator() {
    // The jobs use `this`, so they must end before the members are destroyed.
    m_workers.waitForDone();
}

HistoryThumbnailGenerator& HistoryThumbnailGenerator::shared() {
    // Allocated once and not deleted, so the destructor does not run for it at process exit.
    static HistoryThumbnailGenerator* generator = [] {
        Dependencies deps;
        deps.updateThumbnailPath = [](const QUuid& id, const std::optional<QString>& path) {
            CaptureHistoryStore::shared().updateThumbnailPath(id, path);
        };
        return new HistoryThumbnailGenerator(std::move(deps));
    }();
    return *generator;
}

QString HistoryThumbnailGenerator::defaultThumbnailsDirectory() {
    return QDir(AppPaths::applicationSupport()).filePath(QStringLiteral("HistoryThumbnails"));
}

// Capture time and file size are part of the key, so a record whose values change gets a new file
// name and the old image is not reused. The id has to come first, followed by a dash, because
// deleteThumbnailFiles() finds a record's files by that prefix.
QString HistoryThumbnailGenerator::cacheKey(const CaptureHistoryRecord& record) {
    // Milliseconds since 1970, halves rounded away from zero.
    const double ms = std::round(double(record.capturedAt.toMSecsSinceEpoch()));
    return record.idString() + QLatin1Char('-') + cacheVersion + QLatin1Char('-') +
           QString::number(qint64(ms)) + QLatin1Char('-') + QString::number(record.fileSize);
}

// The middle of the movie, but at most one second in: 1.2 gives 0.6 and 10 gives 1.0. A missing,
// zero, negative or NaN duration gives the first frame; the negated comparison is what catches
// NaN.
double HistoryThumbnailGenerator::frameTime(const std::optional<double>& duration) {
    if (!duration || !(*duration > 0))
        return 0;
    return std::min(*duration * 0.5, 1.0);
}

HistoryThumbnailGenerator::Identity
HistoryThumbnailGenerator::cacheIdentity(const CaptureHistoryRecord& record) const {
    const QString key = cacheKey(record);
    return {record.id, key, QDir(m_thumbnailsDirectory).filePath(key + QStringLiteral(".jpg"))};
}

void HistoryThumbnailGenerator::waitForIdle() {
    m_workers.waitForDone();
}

// The completion gets the image, or nullopt if none could be made. It goes through
// MainThread::async on a memory hit as well, so callers see the same kind of delivery on each
// path.
void HistoryThumbnailGenerator::loadThumbnailImage(const CaptureHistoryRecord& record,
                                                   Completion completion) {
    const Identity identity = cacheIdentity(record);
    if (auto image = m_memoryCache.object(identity.cacheKey)) {
        MainThread::async(this, [completion = std::move(completion), image = *image] { completion(image); });
        return;
    }
    {
        // Lookup and insertion happen under one lock, so of two simultaneous requests for a key
        // only one starts a job and the other joins its list.
        QMutexLocker lock(&m_stateMutex);
        auto it = m_inFlightRequests.find(identity.cacheKey);
        if (it != m_inFlightRequests.end()) {
            it->push_back(std::move(completion));
            return;
        }
        m_inFlightRequests.insert(identity.cacheKey, {std::move(completion)});
    }
    m_workers.start([this, record, identity] {
        // The image goes into memory before the waiting list is taken, so a request that comes
        // after the list is gone can find it there instead of starting another job. Its cost is
        // four bytes per pixel: 200x100 counts as 80,000. A failure is not remembered, so a later
        // request tries again.
        std::optional<QImage> image = resolveThumbnailImage(record, identity);
        if (image)
            storeInMemory(*image, identity,
                          std::max<qint64>(1, qint64(image->width()) * image->height() * 4));
        QList<Completion> waiting;
        {
            QMutexLocker lock(&m_stateMutex);
            // Reads and removes the list in one step under the lock. A completion added before
            // this is called with the others, and one that comes later starts a new request.
            waiting = m_inFlightRequests.take(identity.cacheKey);
        }
        MainThread::async(this, [waiting = std::move(waiting), image] {
            for (const auto& waiter : waiting)
                waiter(image);
        });
    });
}

// The images are ignored here; the calls are made to fill the memory and disk caches.
void HistoryThumbnailGenerator::preloadThumbnails(const QList<CaptureHistoryRecord>& records) {
    for (const auto& record : records)
        loadThumbnailImage(record, [](const std::optional<QImage>&) {});
}

std::optional<QImage> HistoryThumbnailGenerator::resolveThumbnailImage(const CaptureHistoryRecord& record,
                                                                       const Identity& identity) {
    // The thumbnail is tried before the source, so a record whose source file is gone can still
    // show its picture. A file that does not decode falls through and is generated again.
    if (auto existing = existingThumbnailURL(record, identity))
        if (auto image = decodeThumbnail(*existing))
            return image;
    if (!QFileInfo::exists(record.filePath)) {
        DiagnosticLogger::shared().log(DiagnosticLogLevel::debug, thumbnailCategory,
                                       QStringLiteral("History thumbnail skipped; source file missing"),
                                       LogContext{{QStringLiteral("fileName"), record.fileName},
                                                  {QStringLiteral("type"), toRaw(record.captureType)}});
        return std::nullopt;
    }
    // Each type other than video is read as an image.
    std::optional<Generated> generated = record.captureType == CaptureHistoryType::video
                                             ? generateVideoThumbnail(record, identity)
                                             : generateImageThumbnail(record, identity);
    if (!generated)
        return std::nullopt;
    // Reached only when a new file was written; reusing an existing one reports nothing. The id
    // and path are copied because the worker's record and identity may be gone when the call runs.
    if (m_updateThumbnailPath) {
        const QUuid id = record.id;
        const QString url = generated->url;
        MainThread::async(this, [this, id, url] { m_updateThumbnailPath(id, url); });
    }
    return generated->image;
}

std::optional<QString> HistoryThumbnailGenerator::existingThumbnailURL(const CaptureHistoryRecord& record,
                                                                       const Identity& identity) const {
    if (QFileInfo::exists(identity.thumbnailURL))
        return identity.thumbnailURL;
    if (auto stored = record.thumbnailURL()) {
        const QString path = stored->toLocalFile();
        // The stored path may lie in another directory, but its file name must match the current
        // key. A thumbnail made for an earlier time, size or cache version is thereby passed over.
        if (QFileInfo(path).fileName() == QFileInfo(identity.thumbnailURL).fileName() &&
            QFileInfo::exists(path))
            return path;
    }
    return std::nullopt;
}

std::optional<QImage> HistoryThumbnailGenerator::decodeThumbnail(const QString& path) const {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Asks the reader to scale while decoding, which can spare it from building the full-size picture.
std::optional<QImage> HistoryThumbnailGenerator::downsampledImage(const QString& path) const {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid()) {
        // Scaling happens before the orientation is applied, so the box is turned with the image.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        // Example with a limit of 200: a picture stored as 4000x3000 and turned a quarter is shown
        // as 3000x4000, fits as 150x200, and is requested from the reader as 200x150. Without the
        // swap the limits would apply to the wrong sides.
        QSize shown = turned ? size.transposed() : size;
        shown = fitted(shown, maxPixelSize);
        reader.setScaledSize(turned ? shown.transposed() : shown);
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Catches images whose size the reader could not tell beforehand and which were therefore
    // decoded unscaled. fitted() has already kept the proportions, so the aspect ratio can be
    // ignored here.
    if (image.width() > maxPixelSize || image.height() > maxPixelSize)
        image =
            image.scaled(fitted(image.size(), maxPixelSize), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<HistoryThumbnailGenerator::Generated>
HistoryThumbnailGenerator::generateImageThumbnail(const CaptureHistoryRecord& record,
                                                  const Identity& identity) {
    auto image = downsampledImage(record.filePath);
    if (!image) {
        DiagnosticLogger::shared().log(DiagnosticLogLevel::warning, thumbnailCategory,
                                       QStringLiteral("History image thumbnail generation failed"),
                                       LogContext{{QStringLiteral("fileName"), record.fileName}});
        return std::nullopt;
    }
    return saveThumbnail(*image, identity);
}

std::optional<HistoryThumbnailGenerator::Generated>
HistoryThumbnailGenerator::generateVideoThumbnail(const CaptureHistoryRecord& record,
                                                  const Identity& identity) {
    // The movie module loads with the first movie thumbnail, not with the generator.
    MediaFrameReader& reader = m_frameReader ? *m_frameReader : MediaFrameReader::shared();
    auto frame =
        reader.frameAt(record.filePath, frameTime(record.duration), QSize(maxPixelSize, maxPixelSize));
    if (!frame) {
        DiagnosticLogger::shared().logError(
            thumbnailCategory,
            {QStringLiteral("MediaError"), frame.error().code, frame.error().localizedDescription(), {}},
            QStringLiteral("History video thumbnail generation failed"),
            LogContext{{QStringLiteral("fileName"), record.fileName}});
        return std::nullopt;
    }
    return saveThumbnail(*frame, identity);
}

// Encodes, writes, and only then deletes the record's older files, so a failed encode or write
// leaves the previous thumbnail in place.
std::optional<HistoryThumbnailGenerator::Generated>
HistoryThumbnailGenerator::saveThumbnail(const QImage& image, const Identity& identity) {
    const LogContext context{
        {QStringLiteral("recordId"), identity.recordId.toString(QUuid::WithoutBraces).toUpper()}};
    const auto encoded = ImageEncoding::jpegData(image, compressionFactor);
    if (!encoded) {
        DiagnosticLogger::shared().log(DiagnosticLogLevel::warning, thumbnailCategory,
                                       QStringLiteral("History thumbnail JPEG encode failed"), context);
        return std::nullopt;
    }
    const QByteArray& jpeg = *encoded;
    if (auto written = FileOperations::writeAtomically(identity.thumbnailURL, jpeg); !written) {
        DiagnosticLogger::shared().log(DiagnosticLogLevel::warning, thumbnailCategory,
                                       QStringLiteral("History thumbnail destination creation failed"),
                                       context);
        return std::nullopt;
    }
    // The file just written bears the same prefix, so it has to be named as the one to keep.
    deleteThumbnailFiles(identity.recordId, identity.thumbnailURL);
    // The file is looked up again after the cleanup because its size is the memory cost. If it has
    // vanished, the thumbnail counts as failed.
    const QFileInfo info(identity.thumbnailURL);
    if (!info.exists()) {
        DiagnosticLogger::shared().logError(thumbnailCategory, thumbnailPosixError(ENOENT),
                                            QStringLiteral("History thumbnail metadata read failed"),
                                            context);
        return std::nullopt;
    }
    storeInMemory(image, identity, std::max<qint64>(1, info.size()));
    return Generated{identity.thumbnailURL, image};
}

// Besides caching the image, notes its key under the record. The cache is addressed by key alone,
// and one record can collect several keys as its time or size changes.
void HistoryThumbnailGenerator::storeInMemory(const QImage& image, const Identity& identity, qint64 cost) {
    m_memoryCache.setObject(identity.cacheKey, image, cost);
    QMutexLocker lock(&m_stateMutex);
    m_memoryCacheKeysByRecordId[identity.recordId].insert(identity.cacheKey);
}

// Removes the record's files except `keeping`; with nullopt all of them go. A file that cannot be
// removed is logged and the rest are still tried.
void HistoryThumbnailGenerator::deleteThumbnailFiles(const QUuid& recordId,
                                                     const std::optional<QString>& keeping) {
    const QString id = recordId.toString(QUuid::WithoutBraces).toUpper();
    const QString prefix = id + QLatin1Char('-');
    // Stays empty when nothing is to be kept. A standardized path is not empty, so no file matches
    // it.
    const QString kept = keeping ? standardizedPath(*keeping) : QString();
    const QDir dir(m_thumbnailsDirectory);
    // Hidden and System widen the listing to dot files and broken symbolic links, which would
    // otherwise be left behind.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& name : entries) {
        if (!name.startsWith(prefix))
            continue;
        const QString path = dir.filePath(name);
        if (standardizedPath(path) == kept)
            continue;
        if (const int err = removeFile(path))
            DiagnosticLogger::shared().logError(thumbnailCategory, thumbnailPosixError(err),
                                                QStringLiteral("History thumbnail old cache delete failed"),
                                                LogContext{{QStringLiteral("fileName"), name}});
    }
    // This name is the id directly followed by the extension. It lacks the dash of the prefix, so
    // the loop above does not match it.
    const QString legacy = dir.filePath(id + QStringLiteral(".jpg"));
    if (standardizedPath(legacy) == kept)
        return;
    if (!QFileInfo::exists(legacy))
        return;
    if (const int err = removeFile(legacy))
        DiagnosticLogger::shared().logError(
            thumbnailCategory, thumbnailPosixError(err),
            QStringLiteral("History thumbnail legacy cache delete failed"),
            LogContext{{QStringLiteral("fileName"), QFileInfo(legacy).fileName()}});
}

// Clears the disk first, then memory. The keys are taken out of the index under the lock, and the
// images are removed after its release, so m_stateMutex is not held during calls into the cache.
void HistoryThumbnailGenerator::deleteThumbnail(const QUuid& recordId) {
    deleteThumbnailFiles(recordId, std::nullopt);
    QSet<QString> keys;
    {
        QMutexLocker lock(&m_stateMutex);
        keys = m_memoryCacheKeysByRecordId.take(recordId);
    }
    for (const QString& key : keys)
        m_memoryCache.removeObject(key);
}
