#pragma once

#include "CaptureServiceInterfaces.h"

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <expected>
#include <optional>

class UserDefaults;

struct RecordingSavePlan {
    QUrl finalDirectory;
    QUrl processingDirectory;
    bool autoSaveEnabled = false;
};

// Where new capture files go, and the folder of temporary captures with its launch sweep.
class TempCaptureManager {
public:
    struct Dependencies {
        PreferencesProviding* preferences = nullptr;
        SandboxFileAccessing* fileAccess = nullptr;
        UserDefaults* defaults = nullptr;
        CaptureHistoryLookup* history = nullptr;               // optional
        RecordingMetadataStoring* recordingMetadata = nullptr; // optional
        QString applicationSupportFolder;                      // empty: AppPaths::applicationSupport()
    };

    explicit TempCaptureManager(Dependencies deps);
    // The recordings' metadata store, installed by the application once the recorder is wired.
    void setRecordingMetadata(RecordingMetadataStoring* store) { m_deps.recordingMetadata = store; }

    static inline const QString recordingMetadataFolderName = QStringLiteral("RecordingMetadata");
    // The temporary-captures folder under an application-support folder (empty: the system's
    // temporary folder).
    static QString temporaryCaptureFolder(const QString& applicationSupportFolder);

    QUrl tempCaptureDirectory() const { return m_tempCaptureDirectory; }
    QUrl recordingProcessingDirectory() const { return m_recordingProcessingDirectory; }

    QUrl resolveSaveDirectory(CaptureType type, const QUrl& exportDirectory) const;
    std::expected<RecordingSavePlan, QString> makeRecordingSavePlan(const QUrl& exportDirectory);
    bool isTempFile(const QUrl& url) const;
    std::optional<QUrl> saveToExportLocation(const QUrl& tempURL);
    void deleteTempFile(const QUrl& url);
    QUrl makeRecoveredRecordingURL(const QUrl& url) const;
    void deleteRecordingProcessingDirectory(const QUrl& url);
    // Processing folders being recovered: the sweep leaves them alone until released.
    void holdProcessingDirectories(const QStringList& folders, bool held);
    // Files last written at or after `writtenBefore` (when given) are this run's own and stay.
    void cleanupOrphanedFiles(const QDateTime& writtenBefore = {});

    // Steps, public for their tests.
    std::optional<QString> relativeTempPath(const QUrl& url) const;
    bool shouldPreserveForHistoryRetention(const QString& path, bool historyEnabled) const;
    bool isRecordingProcessingSessionDirectory(const QUrl& url) const;

private:
    void pruneEmptyTempDirectories(const QString& startingAt) const;
    void moveRecordingMetadataIfNeeded(const QUrl& from, const QUrl& to);

    Dependencies m_deps;
    QUrl m_tempCaptureDirectory;
    QUrl m_recordingProcessingDirectory;
    mutable QMutex m_mutex;
    QSet<QString> m_activeProcessingDirectories; // recordings in progress: the sweep leaves them alone
};
