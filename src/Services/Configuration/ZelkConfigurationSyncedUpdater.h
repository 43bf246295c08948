#pragma once

#include "Platform/Updates/SoftwareUpdater.h"

#include <functional>

// The updater as the settings write it. Its switches live outside the defaults domain, so no
// defaults change reports them: each change asks for a configuration sync itself, and every writer
// that goes through it gets the sync without asking.
class ZelkConfigurationSyncedUpdater : public SoftwareUpdater {
public:
    ZelkConfigurationSyncedUpdater(SoftwareUpdater& updater, std::function<void()> scheduleSync)
        : m_updater(updater), m_scheduleSync(std::move(scheduleSync)) {}
    // Over the application's updater, telling the application's sync coordinator.
    static ZelkConfigurationSyncedUpdater& shared();

    bool automaticallyChecksForUpdates() const override { return m_updater.automaticallyChecksForUpdates(); }
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() const override { return m_updater.automaticallyDownloadsUpdates(); }
    void setAutomaticallyDownloadsUpdates(bool on) override;
    std::optional<QDateTime> lastUpdateCheckDate() const override { return m_updater.lastUpdateCheckDate(); }
    void checkForUpdates() override { m_updater.checkForUpdates(); }
    bool updatesItself() const override { return m_updater.updatesItself(); }

private:
    void change(bool current, bool on, void (SoftwareUpdater::*set)(bool));

    SoftwareUpdater& m_updater;
    std::function<void()> m_scheduleSync;
};
