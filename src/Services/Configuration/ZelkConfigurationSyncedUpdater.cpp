/*
 * Forwards the two automatic-update switches to the wrapped updater and requests a configuration
 * sync after a real change. Both setters share one helper, which takes the current value and a
 * setter pointer.
 */
#include "ZelkConfigurationSyncedUpdater.h"

#include "Services/Updates/UpdaterManager.h"
#include "ZelkConfigurationSyncCoordinator.h"

ZelkConfigurationSyncedUpdater& ZelkConfigurationSyncedUpdater::shared() {
    static auto* updater = new ZelkConfigurationSyncedUpdater(UpdaterManager::shared().updater(), [] {
        ZelkConfigurationSyncCoordinator::shared().scheduleSync(
            ZelkConfigurationSyncCoordinator::Reason::explicitChange);
    });
    return *updater;
}

void ZelkConfigurationSyncedUpdater::setAutomaticallyChecksForUpdates(bool on) {
    change(m_updater.automaticallyChecksForUpdates(), on, &SoftwareUpdater::setAutomaticallyChecksForUpdates);
}

void ZelkConfigurationSyncedUpdater::setAutomaticallyDownloadsUpdates(bool on) {
    change(m_updater.automaticallyDownloadsUpdates(), on, &SoftwareUpdater::setAutomaticallyDownloadsUpdates);
}

void ZelkConfigurationSyncedUpdater::change(bool current, bool on, void (SoftwareUpdater::*set)(bool)) {
    // Setting the value already in force neither touches the updater nor requests a sync;
    // otherwise the write precedes the request.
    if (on == current)
        return;
    (m_updater.*set)(on);
    if (m_scheduleSync)
        m_scheduleSync();
}
