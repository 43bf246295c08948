#pragma once

#include "Services/Configuration/ZelkConfigurationImportResult.h"
#include "Services/Configuration/ZelkConfigurationSyncResult.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <expected>
#include <optional>

// What the Advanced pane's Backup section asks of the configuration file's service and its sync
// coordinator. Errors arrive as their localized descriptions.
class ConfigurationBackupBackend : public QObject {
    Q_OBJECT
public:
    template <typename T> using Result = std::expected<T, QString>;

    struct SyncStatus {
        enum class Kind { upToDate, synced, conflict, failed, idle, scheduled, syncing, needsPermission };
        Kind kind = Kind::idle;
        QDateTime date;  // upToDate, synced
        QString message; // failed
        friend bool operator==(const SyncStatus&, const SyncStatus&) = default;
    };
    enum class SyncReason { manual, openConfig };

    // The outcome of the automatic import that follows a folder grant.
    struct GrantOutcome {
        bool failed = false;
        std::optional<ZelkConfigurationImportResult> importResult;
        std::optional<QString> errorMessage;
    };

    using QObject::QObject;

    // Sandboxed without a usable permission for the configuration folder.
    virtual bool needsUserSelectedConfigAccess() = 0;
    virtual QUrl suggestedConfigDirectoryURL() = 0;
    // The folder panel and the grant; nothing when the user cancelled.
    virtual Result<std::optional<GrantOutcome>> grantSuggestedConfigAccess() = 0;

    // The current settings as configuration text, and a dry run of a text against them.
    virtual QString currentSettingsTOML() = 0;
    virtual ZelkConfigurationImportResult validateTOML(const QString& text) = 0;
    virtual Result<ZelkConfigurationImportResult> importBackupReplacingManagedConfig(const QUrl& source) = 0;
    virtual Result<void> exportTo(const QUrl& destination) = 0;
    virtual void rememberConfigFileAccess(const QUrl& file) = 0;
    virtual Result<ZelkConfigurationImportResult> restoreDefaultsReplacingManagedConfig() = 0;

    virtual SyncStatus syncStatus() const = 0;
    virtual Result<ZelkConfigurationSyncResult> syncNow(SyncReason reason) = 0;
    virtual Result<QUrl>
    syncCurrentSettingsAfterConfirmation(const std::optional<QUrl>& file,
                                         const std::optional<QString>& expectedSignature) = 0;

Q_SIGNALS:
    void syncStatusChanged();
};
