#include "ProductionLaunchServices.h"

#include "Services/History/CaptureHistoryRetentionService.h"
#include "Services/History/DatabaseManager.h"

std::expected<void, QString> ProductionLaunchServices::prepareDatabase() {
    const auto result = DatabaseManager::prepare();
    if (!result)
        return std::unexpected(result.error().localizedDescription());
    return {};
}

std::expected<void, QString> ProductionLaunchServices::attemptDatabaseRepair() {
    const auto result = DatabaseManager::attemptRepair();
    if (!result)
        return std::unexpected(result.error().localizedDescription());
    return {};
}

std::expected<std::optional<QString>, QString> ProductionLaunchServices::resetDatabaseFiles() {
    const auto archive = DatabaseManager::resetDatabaseFiles();
    if (!archive)
        return std::unexpected(archive.error().message);
    return archive->archiveDirectoryURL;
}

std::expected<void, QString> ProductionLaunchServices::retryDatabaseInitialization() {
    const auto result = DatabaseManager::retryInitialization();
    if (!result)
        return std::unexpected(result.error().localizedDescription());
    return {};
}

QString ProductionLaunchServices::databasePath() const { return DatabaseManager::defaultDatabaseURL(); }

LaunchHooks productionLaunchHooks() {
    LaunchHooks hooks;
    hooks.startHistoryRetention = [] { CaptureHistoryRetentionService::shared().start(); };
    return hooks;
}
