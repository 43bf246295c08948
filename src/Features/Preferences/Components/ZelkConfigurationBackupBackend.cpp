/*
 * Adapts the configuration service and the sync coordinator to the interface of the Backup
 * section. Most calls pass straight through; the work done here is translation: typed file errors
 * become localized text, and the coordinator's status and reason enums are mapped to those of the
 * interface. The backend keeps no state of its own beyond the two references, so each answer comes
 * from the service or the coordinator at the time of the call.
 */
#include "ZelkConfigurationBackupBackend.h"

#include "Services/Configuration/ZelkConfigurationService.h"
#include "Services/Configuration/ZelkConfigurationSyncCoordinator.h"
#include "Shared/Localization/Texts/PreferencesAdvanced.h"

namespace {

// Turns a result with a typed error into one whose error is the text to show. Success values pass
// through unchanged, so callers of the interface never see ZelkConfigurationFileError.
template <typename T>
ConfigurationBackupBackend::Result<T> described(std::expected<T, ZelkConfigurationFileError> result) {
    if (!result)
        return std::unexpected(result.error().localizedDescription());
    // A void result has no value to move out, so this branch must be chosen at compile time; the
    // empty braces stand for success.
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*result);
}

} // namespace

ZelkConfigurationBackupBackend::ZelkConfigurationBackupBackend(ZelkConfigurationService& service,
                                                               ZelkConfigurationSyncCoordinator& coordinator,
                                                               QObject* parent)
    : ConfigurationBackupBackend(parent), m_service(service), m_coordinator(coordinator) {
    // Signal to signal: listeners of the interface hear each status change without knowing the
    // coordinator, and then read syncStatus() for the details.
    connect(&m_coordinator, &ZelkConfigurationSyncCoordinator::statusChanged, this,
            &ConfigurationBackupBackend::syncStatusChanged);
}

// Built on first use and never deleted, so the reference stays valid through static destruction at
// exit. It has no QObject parent that could delete it either.
ZelkConfigurationBackupBackend& ZelkConfigurationBackupBackend::shared() {
    static auto* backend = new ZelkConfigurationBackupBackend(ZelkConfigurationService::shared(),
                                                              ZelkConfigurationSyncCoordinator::shared());
    return *backend;
}

bool ZelkConfigurationBackupBackend::needsUserSelectedConfigAccess() {
    return m_service.needsUserSelectedConfigAccess();
}

QUrl ZelkConfigurationBackupBackend::suggestedConfigDirectoryURL() {
    return m_service.suggestedConfigDirectoryURL();
}

ConfigurationBackupBackend::Result<std::optional<ConfigurationBackupBackend::GrantOutcome>>
ZelkConfigurationBackupBackend::grantSuggestedConfigAccess() {
    // Only a sandboxed process is ever asked, and this build has no folder grant to offer it.
    return std::unexpected(L10n::PreferencesAdvanced::openConfigUnavailable());
}

QString ZelkConfigurationBackupBackend::currentSettingsTOML() {
    return m_service.exportTOML();
}

ZelkConfigurationImportResult ZelkConfigurationBackupBackend::validateTOML(const QString& text) {
    return m_service.validateTOML(text);
}

ConfigurationBackupBackend::Result<ZelkConfigurationImportResult>
ZelkConfigurationBackupBackend::importBackupReplacingManagedConfig(const QUrl& source) {
    // The service's error type is turned into text here; on success the import result is moved
    // through to the caller.
    return described(m_service.importBackupReplacingManagedConfig(source));
}

ConfigurationBackupBackend::Result<void> ZelkConfigurationBackupBackend::exportTo(const QUrl& destination) {
    return described(m_service.exportTo(destination));
}

void ZelkConfigurationBackupBackend::rememberConfigFileAccess(const QUrl& file) {
    // A path that cannot be remembered still exported; the next access asks again.
    (void)m_service.rememberConfigFileAccess(file);
}

ConfigurationBackupBackend::Result<ZelkConfigurationImportResult>
ZelkConfigurationBackupBackend::restoreDefaultsReplacingManagedConfig() {
    return described(m_service.restoreDefaultsReplacingManagedConfig());
}

// Builds a new status from the coordinator's current one; only the kind needs translating, while
// date and message are handed on as they are.
ConfigurationBackupBackend::SyncStatus ZelkConfigurationBackupBackend::syncStatus() const {
    using From = ZelkConfigurationSyncCoordinator::Status::Kind;
    const ZelkConfigurationSyncCoordinator::Status& status = m_coordinator.status();
    // The lambda is called at once, which lets the kind be const. The switch has no default label,
    // so a compiler with switch warnings on can point out a kind added to the coordinator but not
    // mapped here.
    const auto kind = [&] {
        switch (status.kind) {
        case From::upToDate:
            return SyncStatus::Kind::upToDate;
        case From::synced:
            return SyncStatus::Kind::synced;
        case From::conflict:
            return SyncStatus::Kind::conflict;
        case From::failed:
            return SyncStatus::Kind::failed;
        case From::idle:
            return SyncStatus::Kind::idle;
        case From::scheduled:
            return SyncStatus::Kind::scheduled;
        case From::syncing:
            return SyncStatus::Kind::syncing;
        case From::needsPermission:
            return SyncStatus::Kind::needsPermission;
        }
        // Reached only by a value outside the listed kinds, which then reads as idle.
        return SyncStatus::Kind::idle;
    }();
    return {kind, status.date, status.message};
}

ConfigurationBackupBackend::Result<ZelkConfigurationSyncResult>
ZelkConfigurationBackupBackend::syncNow(SyncReason reason) {
    // Only manual is tested: any other reason is passed on as openConfig, so a new SyncReason
    // needs its own mapping here.
    return described(m_coordinator.syncNow(reason == SyncReason::manual
                                               ? ZelkConfigurationSyncCoordinator::Reason::manual
                                               : ZelkConfigurationSyncCoordinator::Reason::openConfig));
}

ConfigurationBackupBackend::Result<QUrl> ZelkConfigurationBackupBackend::syncCurrentSettingsAfterConfirmation(
    const std::optional<QUrl>& file, const std::optional<QString>& expectedSignature) {
    // Both optionals go through untouched, so an absent file or signature is for the coordinator
    // to interpret.
    return described(m_coordinator.syncCurrentSettingsAfterConfirmation(file, expectedSignature));
}
