/*
 * Reads the chosen update channel from the defaults and turns the updater's events into log lines.
 * Nothing here starts a check, a download or an installation: checkForUpdates() only logs, and the
 * did and will methods report what they are told. The channel is looked up on each call and not
 * kept, so allowedChannels() follows a changed setting the next time it is asked.
 */
#include "UpdaterManager.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

// Only beta is tested for, so a channel added to the enum comes out as "stable" until it has a
// branch here.
QString toRaw(UpdateChannel channel) {
    return channel == UpdateChannel::beta ? QStringLiteral("beta") : QStringLiteral("stable");
}

UpdaterManager::UpdaterManager(UserDefaults& defaults, std::unique_ptr<SoftwareUpdater> updater)
    : m_defaults(defaults), m_updater(std::move(updater)) {
    logInfo(DiagnosticLogCategory::update,
            QStringLiteral("Updater initialized (disabled for standalone build)"));
}

UpdaterManager& UpdaterManager::shared() {
    // Built on the first call and never deleted, so no destructor runs at exit while other code
    // may still hold the reference.
    static UpdaterManager* instance = new UpdaterManager(
        UserDefaults::standard(), std::make_unique<InertSoftwareUpdater>(UserDefaults::standard()));
    return *instance;
}

UpdateChannel UpdaterManager::channel() const {
    // A stored text that matches no channel counts as stable.
    return fromRaw<UpdateChannel>(channelSetting.read(m_defaults)).value_or(UpdateChannel::stable);
}

void UpdaterManager::checkForUpdates() {
    logInfo(DiagnosticLogCategory::update,
            QStringLiteral("Manual check for updates disabled (standalone build)"));
}

// Only beta has to be named: it gives the set {"beta"}, while stable gives an empty set, logged as
// "[] (stable)".
QSet<QString> UpdaterManager::allowedChannels() {
    const bool beta = channel() == UpdateChannel::beta;
    logInfo(DiagnosticLogCategory::update,
            QStringLiteral("Allowed channels: ") +
                (beta ? QStringLiteral("[beta]") : QStringLiteral("[] (stable)")));
    return beta ? QSet<QString>{QStringLiteral("beta")} : QSet<QString>{};
}

void UpdaterManager::didLoadAppcast(int itemCount) {
    logInfo(DiagnosticLogCategory::update, QStringLiteral("Appcast loaded: %1 item(s)").arg(itemCount));
}

void UpdaterManager::didFindValidUpdate(const QString& displayVersion, const QString& version) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside displayVersion would
    // not be replaced by the version.
    logInfo(DiagnosticLogCategory::update,
            QStringLiteral("Update available: v%1 (%2)").arg(displayVersion, version));
}

void UpdaterManager::didNotFindUpdate(const QString& description, qint64 code, const QString& domain) {
    logWarning(
        DiagnosticLogCategory::update,
        QStringLiteral("No update found: %1 [code=%2, domain=%3]").arg(description).arg(code).arg(domain));
}

void UpdaterManager::didDownloadUpdate(const QString& displayVersion) {
    logInfo(DiagnosticLogCategory::update, QStringLiteral("Downloaded update: v") + displayVersion);
}

void UpdaterManager::willInstallUpdate(const QString& displayVersion) {
    logInfo(DiagnosticLogCategory::update, QStringLiteral("Installing update: v") + displayVersion);
}

void UpdaterManager::didAbortWithError(const QString& description, qint64 code, const QString& domain,
                                       const QString& info) {
    logErrorMessage(DiagnosticLogCategory::update,
                    QStringLiteral("Update aborted: %1 [code=%2, domain=%3, info=%4]")
                        .arg(description)
                        .arg(code)
                        .arg(domain, info));
}
