#pragma once

#include "CaptureHistoryRecord.h"
#include "ThumbnailMemoryCache.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <functional>
#include <optional>

class MediaFrameReader;

// Thumbnails of history records: JPEG files in their own folder, named after the record, the cache
// version, the capture time and the file size, plus a bounded memory cache. Overlapping requests for
// one thumbnail share one generation.
class HistoryThumbnailGenerator : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(std::optional<QImage>)>;

    struct Dependencies {
        QString thumbnailsDirectory;             // empty: the default folder
        MediaFrameReader* frameReader = nullptr; // movie frames; the FFmpeg reader when none
        // Called on the main thread after each fresh generation, before the completions.
        std::function<void(const QUuid&, const std::optional<QString>&)> updateThumbnailPath;
    };

    static inline const QString cacheVersion = QStringLiteral("preview-v2");
    static constexpr double maxDimension = 208; // points; generation works at twice this
    static constexpr int maxPixelSize = 416;
    static constexpr double compressionFactor = 0.58;
    static constexpr int memoryCountLimit = 160;
    static constexpr qint64 memoryCostLimit = 48LL * 1024 * 1024;

    explicit HistoryThumbnailGenerator(Dependencies dependencies, QObject* parent = nullptr);
    ~HistoryThumbnailGenerator() override;

    static HistoryThumbnailGenerator& shared();
    // $XDG_DATA_HOME/Zelk Rovozizoro/HistoryThumbnails
    static QString defaultThumbnailsDirectory();

    QString thumbnailsDirectory() const { return m_thumbnailsDirectory; }

    // From any thread; the completion runs once on the main thread, always after this returns.
    void loadThumbnailImage(const CaptureHistoryRecord& record, Completion completion);
    void preloadThumbnails(const QList<CaptureHistoryRecord>& records);
    // Deletes the record's files in the folder and its memory entries.
    void deleteThumbnail(const QUuid& recordId);

    static QString cacheKey(const CaptureHistoryRecord& record);
    // Seconds into a movie for its thumbnail frame.
    static double frameTime(const std::optional<double>& duration);

    // Waits until no generation runs (tests and quitting).
    void waitForIdle();
    ThumbnailMemoryCache& memoryCache() { return m_memoryCache; }

private:
    struct Identity {
        QUuid recordId;
        QString cacheKey;
        QString thumbnailURL;
    };
    struct Generated {
        QString url;
        QImage image;
    };

    Identity cacheIdentity(const CaptureHistoryRecord& record) const;
    std::optional<QImage> resolveThumbnailImage(const CaptureHistoryRecord& record, const Identity& identity);
    std::optional<QString> existingThumbnailURL(const CaptureHistoryRecord& record,
                                                const Identity& identity) const;
    std::optional<QImage> decodeThumbnail(const QString& path) const;
    std::optional<Generated> generateImageThumbnail(const CaptureHistoryRecord& record,
                                                    const Identity& identity);
    std::optional<QImage> downsampledImage(const QString& path) const;
    std::optional<Generated> generateVideoThumbnail(const CaptureHistoryRecord& record,
                                                    const Identity& identity);
    std::optional<Generated> saveThumbnail(const QImage& image, const Identity& identity);
    void storeInMemory(const QImage& image, const Identity& identity, qint64 cost);
    void deleteThumbnailFiles(const QUuid& recordId, const std::optional<QString>& keeping);

    QString m_thumbnailsDirectory;
    MediaFrameReader* m_frameReader; // none: the shared reader, taken when a movie needs it
    std::function<void(const QUuid&, const std::optional<QString>&)> m_updateThumbnailPath;
    QThreadPool m_workers;
    ThumbnailMemoryCache m_memoryCache;
    QMutex m_stateMutex; // guards the two maps below
    QHash<QString, QList<Completion>> m_inFlightRequests;
    QHash<QUuid, QSet<QString>> m_memoryCacheKeysByRecordId;
};
