#include "SoftwareUpdater.h"

#include "Platform/Foundation/UserDefaults.h"

bool InertSoftwareUpdater::automaticallyChecksForUpdates() const {
    return m_defaults.optionalBool(automaticChecksKey).value_or(true);
}

void InertSoftwareUpdater::setAutomaticallyChecksForUpdates(bool on) {
    m_defaults.set(automaticChecksKey, on);
}

bool InertSoftwareUpdater::automaticallyDownloadsUpdates() const {
    return m_defaults.optionalBool(automaticDownloadsKey).value_or(false);
}

void InertSoftwareUpdater::setAutomaticallyDownloadsUpdates(bool on) {
    m_defaults.set(automaticDownloadsKey, on);
}
