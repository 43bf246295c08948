#pragma once

#include "CaptureHistoryRecord.h"

#include <QObject>
#include <QTimer>
#include <functional>

class AnnotationSessionCleaning;
class CaptureHistoryStore;
class UserDefaults;

// Keeps the history within its retention days and maximum count (HistorySettings): shortly after launch and
// then daily it removes old and surplus rows, the temporary capture files no row references any more,
// thumbnails of no row and sidecars of images that are not screenshots in the history.
class CaptureHistoryRetentionService : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        CaptureHistoryStore* store = nullptr;
        UserDefaults* userDefaults = nullptr;
        AnnotationSessionCleaning* annotationSessionStore = nullptr; // none: sidecars are left alone
        QString tempCaptureDirectory; // the only folder whose capture files a sweep deletes
        QString thumbnailsDirectory;
    };

    static constexpr int sweepIntervalMs = 86'400 * 1000;

    explicit CaptureHistoryRetentionService(Dependencies dependencies, QObject* parent = nullptr);
    static CaptureHistoryRetentionService& shared();
    // $XDG_DATA_HOME/Zelk Rovozizoro/Captures
    static QString defaultTempCaptureDirectory();

    // The sidecar store arrives with the annotation editor; until then sidecars are not swept.
    void setAnnotationSessionStore(AnnotationSessionCleaning* store) {
        m_deps.annotationSessionStore = store;
    }

    // Queues the first sweep on the main thread and starts the daily timer.
    void start();
    void sweep();

    static bool isTempFile(const QString& path, const QString& tempCaptureDirectory);

private:
    QStringList collectTempFilePathsForRecordsToDelete(qint64 retentionDays, qint64 maxCount,
                                                       const QList<CaptureHistoryRecord>& records) const;
    void deleteUnreferencedTempFiles(const QStringList& paths);
    void cleanupOrphanedThumbnails(const std::optional<QList<CaptureHistoryRecord>>& records);
    void cleanupOrphanedAnnotationSessions(const std::optional<QList<CaptureHistoryRecord>>& records);

    Dependencies m_deps;
    QTimer m_timer;
};
