#pragma once

#include "LaunchHooks.h"
#include "LaunchServices.h"

// The launch gates over the real database and the temporary-captures clean-up.
class ProductionLaunchServices : public PassingLaunchServices {
public:
    std::expected<std::optional<SandboxMigrationOutcome>, QString> runStorageMigration() override;
    std::expected<void, QString> skipStorageMigration() override;
    std::expected<void, QString> prepareDatabase() override;
    std::expected<void, QString> attemptDatabaseRepair() override;
    std::expected<std::optional<QString>, QString> resetDatabaseFiles() override;
    std::expected<void, QString> retryDatabaseInitialization() override;
    QString databasePath() const override;
    bool databaseModuleUnavailable() const override { return m_moduleUnavailable; }
    // The temporary-captures sweep of the capture engine.
    void cleanupOrphanedTemporaryCaptures() override;

private:
    static void recoverKilledRecordings();
    bool m_moduleUnavailable = false;
};

// The services of this build that the coordinator starts and stops.
LaunchHooks productionLaunchHooks();
