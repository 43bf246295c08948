#include "ProductionLaunchServices.h"

#include <QCoreApplication>
#include <QFutureWatcher>

#include "Features/Annotate/Components/AnnotateDragHandleView.h"
#include "Features/Annotate/Services/AnnotationSessionStore.h"
#include "Features/Capture/CaptureServices.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/History/CaptureHistoryRetentionService.h"
#include "Services/History/DatabaseManager.h"
#include "Services/Migration/LegacyBrandingMigration.h"
#include "Services/Migration/SandboxOffDataMigrationService.h"

std::expected<std::optional<SandboxMigrationOutcome>, QString>
ProductionLaunchServices::runStorageMigration() {
    const auto result = SandboxOffDataMigrationService::shared().runIfNeeded();
    if (!result)
        return std::unexpected(result.error().localizedDescription());
    const SandboxOffDataMigrationResult& r = *result;
    return SandboxMigrationOutcome{r.didMigrate,
                                   static_cast<int>(r.appSupportCopied),
                                   static_cast<int>(r.appSupportSkipped),
                                   static_cast<int>(r.appSupportErrorSkipped),
                                   static_cast<int>(r.preferencesImported),
                                   static_cast<int>(r.preferencesSkipped),
                                   static_cast<int>(r.logsCopied)};
}

std::expected<void, QString> ProductionLaunchServices::skipStorageMigration() {
    const auto result = SandboxOffDataMigrationService::shared().skipMigration();
    if (!result)
        return std::unexpected(result.error().localizedDescription());
    return {};
}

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

QString ProductionLaunchServices::databasePath() const {
    return DatabaseManager::defaultDatabaseURL();
}

void ProductionLaunchServices::cleanupOrphanedTemporaryCaptures() {
    CaptureServices::tempCaptureManager().cleanupOrphanedFiles();
    AnnotateDragHandleView::removeLeftoverPreparedFiles();
}

LaunchHooks productionLaunchHooks() {
    LaunchHooks hooks;
    hooks.startHistoryRetention = [] {
        // The sweep also removes the sidecars (which hold unredacted originals) of files gone or changed.
        CaptureHistoryRetentionService::shared().setAnnotationSessionStore(&AnnotationSessionStore::shared());
        CaptureHistoryRetentionService::shared().start();
    };
    hooks.runBrandingMigration = [](std::function<void(const BrandingMigrationResult&)> done) {
        auto* watcher = new QFutureWatcher<LegacyBrandingMigrationResult>(qApp);
        QObject::connect(watcher, &QFutureWatcher<LegacyBrandingMigrationResult>::finished, watcher,
                         [watcher, done = std::move(done)] {
                             const LegacyBrandingMigrationResult r = watcher->result();
                             BrandingMigrationResult out;
                             out.changed = r.changed;
                             if (r.error)
                                 out.error = DiagnosticError(QStringLiteral("FileOperationError"),
                                                             static_cast<qint64>(r.error->code),
                                                             r.error->message + QStringLiteral(" (") +
                                                                 r.failedPath + QStringLiteral(")"));
                             done(out);
                             watcher->deleteLater();
                         });
        watcher->setFuture(LegacyBrandingMigration::runInBackground(UserDefaults::standard()));
    };
    return hooks;
}
