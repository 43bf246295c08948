#pragma once

#include "ZelkConfigurationFileError.h"
#include "ZelkConfigurationImportResult.h"
#include "ZelkConfigurationSyncResult.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

class SerialQueue;
class UserDefaults;
class ZelkConfigurationStores;

// The home and configuration folders the service works in; tests point them at a temporary folder.
struct ZelkConfigurationLocation {
    QString homeDirectory;       // collapsing and expanding "~/"
    QString configHomeDirectory; // holds the zelk-screenshot folder

    // From the environment, as ZelkConfigurationPaths reads it.
    static ZelkConfigurationLocation current();
};

// The managed config.toml: where it is, whether it may be touched, and every write of it. File
// work runs on one serial worker; operation numbers and the applied signature live on the main
// thread. Every write replaces the file atomically, and a linked config.toml keeps its link: the
// link's target is replaced. Files over maximumFileSize are refused.
//
// On Linux a "bookmark" is the remembered absolute path; it resolves while that path exists.
class ZelkConfigurationService {
public:
    template <typename T> using Result = std::expected<T, ZelkConfigurationFileError>;

    static inline const QString fileBookmarkKey = QStringLiteral("configuration.fileBookmark");
    static inline const QString directoryBookmarkKey = QStringLiteral("configuration.directoryBookmark");
    static inline const QString lastAppliedSignatureKey =
        QStringLiteral("configuration.lastAppliedSignature");
    static constexpr qint64 maximumFileSize = 1024 * 1024;

    // The handle of one access to the file. Sandboxes on Linux grant by path, so starting and
    // stopping do nothing; callers still stop every access they begin.
    struct ScopedAccess {
        QUrl url;
        QUrl accessURL;
        bool didStartAccessing = false;
        void stop() const {}
    };

    // `stores` may be null for the shared stores.
    ZelkConfigurationService(UserDefaults& defaults, ZelkConfigurationLocation location,
                             ZelkConfigurationStores* stores = nullptr);
    ~ZelkConfigurationService();
    static ZelkConfigurationService& shared();

    UserDefaults& defaults() const { return m_defaults; }
    ZelkConfigurationStores& stores() const;
    const ZelkConfigurationLocation& location() const { return m_location; }

    // Locations
    QUrl suggestedConfigDirectoryURL() const;
    QUrl suggestedConfigURL() const;
    QUrl suggestedConfigRootDirectoryURL() const;   // the home folder
    QUrl suggestedConfigParentDirectoryURL() const; // the folder holding zelk-screenshot
    static QUrl configFileURL(const QUrl& directory);
    QUrl resolvedConfigFileURL();
    bool isSuggestedConfigFile(const QUrl& url) const;
    bool isSuggestedConfigDirectory(const QUrl& url) const;
    bool isSuggestedConfigParentDirectory(const QUrl& url) const;
    bool isSuggestedConfigRootDirectory(const QUrl& url) const;
    // The path made absolute and clean, symbolic links resolved as far as they exist.
    static QString normalizedPath(const QUrl& url);

    // Permissions and access
    static bool isRunningSandboxed();
    bool hasPersistedConfigPermission();
    bool needsUserSelectedConfigAccess();
    ScopedAccess beginAccessingConfigFile(const std::optional<QUrl>& url = std::nullopt);
    Result<void> rememberConfigFileAccess(const QUrl& url);
    Result<void> rememberConfigDirectoryAccess(const QUrl& url);

    // Text of the current settings, and applying a text to them.
    QString exportTOML();
    ZelkConfigurationImportResult importTOML(const QString& text);
    // Parses and validates without changing anything.
    ZelkConfigurationImportResult validateTOML(const QString& text);

    // File operations
    Result<void> exportTo(const QUrl& url);
    Result<ZelkConfigurationImportResult>
    importBackupReplacingManagedConfig(const QUrl& source,
                                       const std::optional<QUrl>& managedConfigURL = std::nullopt);
    Result<ZelkConfigurationImportResult> restoreDefaultsReplacingManagedConfig();
    Result<QUrl> ensureConfigExists(const QUrl& url);
    Result<ZelkConfigurationSyncResult>
    syncManagedConfigIfSafe(const std::optional<QUrl>& url = std::nullopt);
    // The same with the file work on the worker; the caller's thread (main) stays free.
    QCoro::Task<Result<ZelkConfigurationSyncResult>>
    syncManagedConfigIfSafeInBackground(std::optional<QUrl> url = std::nullopt);
    // The overwrite after the user confirmed a conflict; fails with fileChangedSinceConfirmation
    // when the file no longer has the expected signature.
    Result<QUrl>
    syncManagedConfigToCurrentSettingsIfUnchanged(const std::optional<QUrl>& url,
                                                  const std::optional<QString>& expectedFileSignature);

    // Reads a configuration file as text on the worker: missing gives nothing.
    Result<std::optional<QString>> readConfigFile(const QUrl& url);

    // Signatures: the one stored as applied, and the one of the text this service last wrote.
    std::optional<QString> lastAppliedSignature() const;
    std::optional<QString> lastWrittenSignature() const;
    // True while a backup import or a restore replaces the file: live imports wait.
    bool isReplacingManagedConfig() const { return m_replacingDepth > 0; }

private:
    struct SyncOutcome {
        ZelkConfigurationSyncResult result;
        std::optional<QString> sourceToMarkApplied;
    };
    struct SyncRun {
        qint64 operation = 0;
        QString text;
        ScopedAccess access;
        std::optional<QString> applied;
    };
    struct SyncStep {
        SyncOutcome outcome;
        Result<void> failure;
    };
    std::optional<ZelkConfigurationSyncResult> permissionShortcut(const std::optional<QUrl>& url);
    SyncRun prepareSync(const std::optional<QUrl>& url);
    SyncStep runSyncStep(const SyncRun& run); // waits for the worker
    Result<ZelkConfigurationSyncResult> finishSync(const SyncRun& run, const SyncStep& step);
    static SyncOutcome syncManagedConfigFile(const QString& currentSource, const QString& path,
                                             const std::optional<QString>& lastAppliedSignature,
                                             Result<void>& failure);

    std::optional<QUrl> resolveBookmark(const QString& key);
    QUrl accessURLFor(const QUrl& file);
    qint64 takeOperationNumber();
    void markAppliedIfLatest(qint64 operation, const QString& text);
    Result<QUrl> replaceManagedFile(const QString& text, const std::optional<QUrl>& target);
    Result<ZelkConfigurationImportResult>
    replaceAndImport(const QString& text, const std::optional<QUrl>& target, bool clearCloud);
    void noteWritten(const QString& text);

    UserDefaults& m_defaults;
    ZelkConfigurationLocation m_location;
    ZelkConfigurationStores* m_stores;
    std::unique_ptr<SerialQueue> m_queue;
    qint64 m_nextManagedConfigOperationID = 0;
    qint64 m_latestManagedConfigOperationID = 0;
    mutable std::mutex m_writtenMutex; // set on the worker, read on the main thread
    std::optional<QString> m_lastWrittenSignature;
    int m_replacingDepth = 0;
};
