/*
 * Declares the backend that answers the Backup section's interface from two objects it refers to
 * but does not own. Calls about files, TOML text and access go to the service, and those about
 * syncing go to the coordinator, whose status signal is passed on through the base class.
 */
#pragma once

#include "ConfigurationBackupBackend.h"

// Declared only by name, since this header holds nothing but references to them; the source file
// includes the full types.
class ZelkConfigurationService;
class ZelkConfigurationSyncCoordinator;

// The Backup section's view of the application's configuration service and sync coordinator.
class ZelkConfigurationBackupBackend final : public ConfigurationBackupBackend {
    Q_OBJECT
public:
    // Both references must outlive the backend; the parent, if given, owns the backend in the
    // usual Qt way.
    ZelkConfigurationBackupBackend(ZelkConfigurationService& service,
                                   ZelkConfigurationSyncCoordinator& coordinator, QObject* parent = nullptr);
    static ZelkConfigurationBackupBackend& shared();

    bool needsUserSelectedConfigAccess() override;
    QUrl suggestedConfigDirectoryURL() override;
    // Always returns an error text in this implementation, never a grant outcome.
    Result<std::optional<GrantOutcome>> grantSuggestedConfigAccess() override;
    QString currentSettingsTOML() override;
    ZelkConfigurationImportResult validateTOML(const QString& text) override;
    Result<ZelkConfigurationImportResult> importBackupReplacingManagedConfig(const QUrl& source) override;
    Result<void> exportTo(const QUrl& destination) override;
    void rememberConfigFileAccess(const QUrl& file) override;
    Result<ZelkConfigurationImportResult> restoreDefaultsReplacingManagedConfig() override;
    SyncStatus syncStatus() const override;
    Result<ZelkConfigurationSyncResult> syncNow(SyncReason reason) override;
    Result<QUrl>
    syncCurrentSettingsAfterConfirmation(const std::optional<QUrl>& file,
                                         const std::optional<QString>& expectedSignature) override;

private:
    ZelkConfigurationService& m_service;
    ZelkConfigurationSyncCoordinator& m_coordinator;
};
