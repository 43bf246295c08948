#pragma once

#include "ZelkConfigurationAutoImporter.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <optional>

class QFileSystemWatcher;
class ZelkConfigurationService;
class ZelkConfigurationSyncCoordinator;

// Applies hand edits of config.toml while the application runs. The folder is watched, not only
// the file: editors save by writing a new file and renaming it over the old one. After the folder
// has been quiet for a moment the file is read; a text we applied or wrote ourselves is ignored,
// a valid one is applied on the main thread, an invalid one applies nothing and shows its first
// issue. Never runs while a backup import or a restore replaces the file.
class ZelkConfigurationLiveImporter : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultQuietInterval{300};

    ZelkConfigurationLiveImporter(ZelkConfigurationService& service,
                                  ZelkConfigurationSyncCoordinator& coordinator,
                                  std::chrono::milliseconds quietInterval = defaultQuietInterval,
                                  QObject* parent = nullptr);
    ~ZelkConfigurationLiveImporter() override;

    void start();
    void stop();
    bool isStarted() const { return m_watcher != nullptr; }
    // The paths watched now: the folder, the file, and a link's target with its folder.
    QStringList watchedPaths() const;

    // Reads and applies the file now, as the quiet timer does.
    std::optional<ZelkConfigurationAutoImportResult> applyNow();

Q_SIGNALS:
    void applied(const ZelkConfigurationAutoImportResult& result);
    void refused(const ZelkConfigurationAutoImportResult& result);

private:
    void rewatch();
    void noteChange();

    ZelkConfigurationService& m_service;
    ZelkConfigurationSyncCoordinator& m_coordinator;
    QTimer m_quiet;
    QFileSystemWatcher* m_watcher = nullptr;
    std::optional<QString> m_lastRefusedSignature;
};
