#pragma once

#include "CaptureHistoryRecord.h"
#include "DatabaseInitializationError.h"
#include "Platform/Database/DatabasePool.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class NotificationCenter;
class UserDefaults;

// The one repository of capture-history rows. Every operation runs synchronously on the calling
// thread and never fails towards the caller: a failure is logged and gives a neutral result. The
// whole history, newest first, is published as `records`, kept current by observing the table.
class CaptureHistoryStore : public QObject {
    Q_OBJECT
public:
    using PoolProvider =
        std::function<std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError>()>;

    struct Dependencies {
        UserDefaults* userDefaults = nullptr;
        PoolProvider prepareDatabase;                      // DatabaseManager::prepare() in the application
        std::function<void(const QUuid&)> deleteThumbnail; // drops a record's cached thumbnails
        QString thumbnailsDirectory; // the only folder whose thumbnail files the store deletes
        NotificationCenter* notificationCenter = nullptr;
        ObservationScheduling scheduling = ObservationScheduling::async;
    };

    explicit CaptureHistoryStore(Dependencies dependencies, QObject* parent = nullptr);
    ~CaptureHistoryStore() override;

    static CaptureHistoryStore& shared();

    // Posted by markFileChanged(at:) with "filePath" (QString) and "recordIDs" (QVariantList of QUuid).
    static inline const QString captureHistoryFileDidChange = QStringLiteral("captureHistoryFileDidChange");

    const QList<CaptureHistoryRecord>& records() const { return m_records; }
    UserDefaults& userDefaults() const { return *m_deps.userDefaults; }

    bool isDatabaseAvailable();
    // Lets the database close now, not after its idle delay: for work that is the last for a while.
    void closeDatabaseUntilNeeded();

    // What the capture pipeline calls after every saved screenshot, recording and GIF; the row is
    // dated now unless `capturedAt` says when. Both answer false when the row could not be
    // written; a history switched off takes none, and that is no failure.
    bool addCapture(const QUrl& url, CaptureHistoryType captureType,
                    std::optional<double> duration = std::nullopt, std::optional<int> width = std::nullopt,
                    std::optional<int> height = std::nullopt,
                    std::optional<QDateTime> capturedAt = std::nullopt);
    bool add(const CaptureHistoryRecord& record);
    bool hasRecord(const QString& filePath);
    void removeByFilePath(const QString& filePath);
    void remove(const QList<QUuid>& ids);
    int updateFilePath(const QString& oldPath, const QString& newPath);
    QList<QUuid> markFileChanged(const QUrl& url);
    void updateThumbnailPath(const QUuid& id, const std::optional<QString>& path);
    void refreshRecords();
    void removeOlderThan(qint64 days);
    void trimToMaxCount(qint64 maxCount);

    // For the retention sweep, which must tell "no row" from "could not ask": none when the
    // database is unavailable or the query failed.
    std::optional<bool> recordExists(const QString& filePath);
    // Every row, newest first, read from the database rather than the published list.
    std::optional<QList<CaptureHistoryRecord>> fetchAllRecords();

    static inline const QString observedRequest =
        QStringLiteral("SELECT rowid, * FROM captureHistoryRecord ORDER BY capturedAt DESC");

Q_SIGNALS:
    void recordsChanged();

private:
    std::shared_ptr<DatabasePool> resolveDatabasePool(const QString& operation);
    std::shared_ptr<DatabasePool> requireDatabase(const QString& operation);
    void startObservation();
    void setRecords(QList<CaptureHistoryRecord> records);
    std::optional<qint64> fileSizeFromAttributes(const QString& path, bool logsFailure);
    qint64 currentFileSize(const QString& path);
    void deleteThumbnailFiles(const QStringList& paths);
    std::optional<bool> countRecords(const QString& filePath, bool logsFailure);

    Dependencies m_deps;
    QList<CaptureHistoryRecord> m_records;
    std::mutex m_poolMutex; // dbPool and the observation are also touched from background callers
    std::shared_ptr<DatabasePool> m_dbPool;
    std::optional<DatabaseObservation> m_cancellable;
};
