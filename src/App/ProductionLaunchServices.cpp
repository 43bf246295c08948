/*
 * Supplies the launch sequence with its real work: storage migration, database preparation and
 * repair, cleanup of leftover captures, recovery of interrupted recordings, and the hooks for
 * configuration sync, splash and background services. Service failures are translated into the
 * plain strings, counts and status values the launch code works with. Slow work runs on a worker
 * or waits for a callback, and its results are then handled with the application object as
 * context. The configuration hooks share one stores object, one coordinator and one live importer,
 * which are started and stopped together.
 */
#include "ProductionLaunchServices.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QtConcurrentRun>

#include "Features/Annotate/Components/AnnotateDragHandleView.h"
#include "Features/Capture/CaptureServices.h"
#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Splash/SplashWindowController.h"
#include "Platform/Foundation/SharedRenderFolder.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Foundation/WhenFinished.h"
#include "Platform/WindowSystem/WindowHiding.h"
#include "ProductionConfigurationStores.h"
#include "Services/Annotation/AnnotationSessionStore.h"
#include "Services/Capture/AreaSelectionController.h"
#include "Services/Capture/Recording/RecordingMetadataCleanupScheduler.h"
#include "Services/Capture/Recording/RecordingRecovery.h"
#include "Services/Capture/TempCaptureManager.h"
#include "Services/Configuration/ZelkConfigurationAutoImporter.h"
#include "Services/Configuration/ZelkConfigurationLiveImporter.h"
#include "Services/Configuration/ZelkConfigurationService.h"
#include "Services/Configuration/ZelkConfigurationSyncCoordinator.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Services/History/CaptureHistoryRetentionService.h"
#include "Services/History/CaptureHistoryStore.h"
#include "Services/History/DatabaseManager.h"
#include "Services/Media/GIF/GIFConverter.h"
#include "Services/Migration/LegacyBrandingMigration.h"
#include "Services/Migration/SandboxOffDataMigrationService.h"
#include "Services/Notifications/SystemNotificationService.h"
#include "Shared/Components/FeatureIntro/FeatureIntroManager.h"
#include "Shared/Components/FeatureIntro/FeatureIntroWindowController.h"
#include "Shared/Localization/Texts/PreferencesAdvanced.h"
#include "Shared/Localization/Texts/Recording.h"

std::expected<std::optional<SandboxMigrationOutcome>, QString>
ProductionLaunchServices::runStorageMigration() {
    // On success the optional is filled even if nothing was moved; didMigrate tells the two cases
    // apart. An error carries only its display text.
    const auto result = SandboxOffDataMigrationService::shared().runIfNeeded();
    if (!result)
        return std::unexpected(result.error().localizedDescription());
    const SandboxOffDataMigrationResult& r = *result;
    // The fields are filled by position, so this order must match the declaration of
    // SandboxMigrationOutcome. A swap between two counts would still compile.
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
    // Remembers whether the failure was an unavailable module, a detail the returned string cannot
    // carry. A successful prepare resets the flag to false. The test of result comes first because
    // error() may only be read when there is no value.
    m_moduleUnavailable = !result && result.error().moduleUnavailable;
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
    // The inner optional is the archive's location, passed on as the reset reported it, so a reset
    // can succeed without naming an archive. The outer error means that the reset itself failed.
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
    // A temporary capture whose row an earlier run owed is no orphan: the sweep waits for those rows,
    // and leaves alone what this run writes meanwhile. The recordings' recovery holds its folders
    // from before the sweep, as ever.
    const QDateTime started = QDateTime::currentDateTime();
    // The start time is captured by value, as the callback may run after this function has
    // returned. If it runs five seconds later, the sweeps still compare against the moment
    // recorded here, not the moment they begin.
    CaptureServices::addRowsOwedByEarlierRuns([started] {
        recoverKilledRecordings();
        TempCaptureManager& temp = CaptureServices::tempCaptureManager();
        temp.cleanupOrphanedFiles(started);
        // A GIF recording's conversion killed midway left its partial GIF beside the movie, which
        // the rows just added list.
        for (const QUrl& folder :
             {SandboxFileAccessManager::shared().resolvedExportDirectoryURL(), temp.tempCaptureDirectory()})
            GIFConverter::sweepStalePartials(folder.toLocalFile(), started);
    });
    // These two sweeps do not depend on history rows, so they stay outside the callback and run
    // without waiting for it.
    AnnotateDragHandleView::removeLeftoverPreparedFiles();
    SharedRenderFolder::sweep();
}

// A recording that ended with its process left its movie in a processing folder: moved into the
// save folder on a worker, then listed in the history and announced.
void ProductionLaunchServices::recoverKilledRecordings() {
    TempCaptureManager& temp = CaptureServices::tempCaptureManager();
    const QStringList sessions =
        RecordingRecovery::deadSessions(temp.recordingProcessingDirectory().toLocalFile());
    if (sessions.isEmpty())
        return;
    // Marks the folders as held before the worker starts, so that the orphan sweep, which the
    // caller runs right after this function returns, does not take a movie still being moved. The
    // matching release is in the completion handler and must use the same list.
    temp.holdProcessingDirectories(sessions, true);
    // Resolved before the worker starts, so the worker gets plain copies of the session list and
    // the target URL and does not touch the shared managers.
    const QUrl save = temp.resolveSaveDirectory(
        CaptureType::recording, SandboxFileAccessManager::shared().resolvedExportDirectoryURL());
    auto recovering =
        QtConcurrent::run([sessions, save] { return RecordingRecovery::recover(sessions, save); });
    whenFinished(recovering, qApp, [sessions](const std::vector<RecordingRecovery::Recovered>& recovered) {
        // Released before the loop, so the folders are let go even when no movie could be
        // recovered and the list is empty.
        CaptureServices::tempCaptureManager().holdProcessingDirectories(sessions, false);
        for (const RecordingRecovery::Recovered& r : recovered) {
            CaptureHistoryStore::shared().addCapture(r.movie, CaptureHistoryType::video, r.durationSeconds,
                                                     r.size.width(), r.size.height());
            auto posting = SystemNotificationService::shared().post(
                L10n::Recording::recoveredTitle(), L10n::Recording::recoveredBody(r.movie.fileName()));
            // The notification's outcome is ignored: the history entry has already been added and
            // does not depend on whether the notification could be shown.
            QCoro::connect(std::move(posting), qApp, [](bool) {});
        }
    });
}

namespace {

// Translates the importer's result into the launch code's own type, so that the latter needs no
// knowledge of the import classes. Statuses map one to one, and the switch has no default, which
// lets the compiler warn when a new status is added without a mapping.
ConfigurationAutoImportResult launchResult(const ZelkConfigurationAutoImportResult& r) {
    using S = ConfigurationAutoImportResult::Status;
    ConfigurationAutoImportResult out;
    switch (r.status) {
    case ZelkConfigurationAutoImportStatus::applied:
        out.status = S::applied;
        break;
    case ZelkConfigurationAutoImportStatus::failed:
        out.status = S::failed;
        break;
    case ZelkConfigurationAutoImportStatus::skippedMissingFile:
        out.status = S::skippedMissingFile;
        break;
    case ZelkConfigurationAutoImportStatus::skippedPermissionRequired:
        out.status = S::skippedPermissionRequired;
        break;
    case ZelkConfigurationAutoImportStatus::skippedUnchanged:
        out.status = S::skippedUnchanged;
        break;
    }
    out.filePath = r.fileURL.toLocalFile();
    out.changes = static_cast<int>(r.appliedChangeCount());
    out.warnings = static_cast<int>(r.warningCount());
    out.errors = static_cast<int>(r.errorCount());
    // The importer's own message takes precedence. The first issue's text is used only if there is
    // no such message and the result has errors, so an import with nothing but warnings reports no
    // error.
    out.error = r.errorMessage;
    // The log names what was refused, so a user can find it in the file.
    if (!out.error && r.importResult && !r.importResult->issues.isEmpty() && r.importResult->hasErrors())
        out.error = r.importResult->issues.first().message;
    return out;
}

// The first issue of a refused config.toml, or why it could not be read.
std::optional<QString> refusalOf(const ZelkConfigurationAutoImportResult& r) {
    // Any status other than failed is no refusal, including the skipped ones such as a missing or
    // unchanged file.
    if (r.status != ZelkConfigurationAutoImportStatus::failed)
        return std::nullopt;
    if (r.errorMessage)
        return r.errorMessage;
    if (r.importResult && !r.importResult->issues.isEmpty())
        return r.importResult->issues.first().message;
    // A failure with neither a message nor an issue has no reason to show, and reportRefusedFile()
    // then does nothing.
    return std::nullopt;
}

// A refused config.toml shows in the Advanced pane's sync row, and the first time its reason is
// met, in a notification too: a user who edited the file by hand learns it was not applied.
void reportRefusedFile(const ZelkConfigurationAutoImportResult& r) {
    const std::optional<QString> reason = refusalOf(r);
    if (!reason)
        return;
    // Runs for every refusal, ahead of the duplicate check below, so the sync row is kept up to
    // date even when no notification is posted.
    ZelkConfigurationSyncCoordinator::shared().noteFileImportFailed(*reason);
    UserDefaults& defaults = UserDefaults::standard();
    const QString reportedKey = QStringLiteral("configuration.lastReportedRefusal");
    // Only the latest reported reason is stored. For refusals with reasons A, A, B, A, the second
    // is silent and the other three post, as the last A is compared with B.
    if (defaults.optionalString(reportedKey) == *reason)
        return;
    defaults.set(reportedKey, *reason);
    QCoro::connect(SystemNotificationService::shared().post(
                       L10n::PreferencesAdvanced::configRefusedNotificationTitle(), *reason),
                   qApp, [](bool) {});
}

ZelkConfigurationLiveImporter& liveImporter() {
    // Built on the first call, with the signal connected inside the initialiser. Connecting on
    // every call instead would report one refusal several times.
    static auto* importer = [] {
        auto* made = new ZelkConfigurationLiveImporter(
            ZelkConfigurationService::shared(), ZelkConfigurationSyncCoordinator::shared(),
            ZelkConfigurationLiveImporter::defaultQuietInterval, qApp);
        QObject::connect(made, &ZelkConfigurationLiveImporter::refused, qApp, &reportRefusedFile);
        return made;
    }();
    return *importer;
}

void installConfigurationHooks(LaunchHooks& hooks) {
    // Must be static: setShared() receives its address, and the hooks run long after this function
    // has returned.
    static ProductionConfigurationStores stores;
    ZelkConfigurationStores::setShared(&stores);
    using Reason = ZelkConfigurationSyncCoordinator::Reason;
    // One import result serves two readers: the user is told about a refusal, and the launch code
    // gets the translated outcome.
    hooks.applyConfigurationOnLaunch = [] {
        const ZelkConfigurationAutoImportResult result =
            ZelkConfigurationAutoImporter::applyIfNeededOnLaunch();
        reportRefusedFile(result);
        return launchResult(result);
    };
    hooks.startConfigurationSync = [] {
        ZelkConfigurationSyncCoordinator& coordinator = ZelkConfigurationSyncCoordinator::shared();
        // Set before start(), so the coordinator can already ask whether an area selection is on
        // screen when its work begins.
        coordinator.setPresentingCheck([] { return AreaSelectionController::shared().isPresenting(); });
        coordinator.start();
        liveImporter().start();
    };
    hooks.scheduleConfigurationSyncAtLaunch = [] {
        ZelkConfigurationSyncCoordinator::shared().scheduleSync(Reason::appLaunch);
    };
    hooks.hasPendingConfigurationSync = [] {
        return ZelkConfigurationSyncCoordinator::shared().hasPendingSync();
    };
    hooks.syncConfigurationNowForTermination = []() -> std::expected<void, DiagnosticError> {
        const auto flushed =
            ZelkConfigurationSyncCoordinator::shared().flushPendingSync(Reason::appTerminate);
        // Two layers are tested. An empty outer value means no flush took place and counts as
        // success; only a flush that ran and failed is returned as an error, with its kind as the
        // numeric code.
        if (flushed && !*flushed)
            return std::unexpected(DiagnosticError(QStringLiteral("ZelkConfigurationFileError"),
                                                   static_cast<qint64>(flushed->error().kind),
                                                   flushed->error().localizedDescription()));
        return {};
    };
    hooks.stopConfigurationSync = [] {
        // The importer, which was started last, is stopped first, so it is no longer running when
        // the coordinator it works with stops.
        liveImporter().stop();
        ZelkConfigurationSyncCoordinator::shared().stop();
    };
}

// Closes `window` once `owner` is closed (hidden by the application) or gone. A minimised owner is
// hidden too, by the window system (a spontaneous hide): it comes back, and the window stays. So
// does an owner a capture hides until it is done with the screen.
class ClosesWith final : public QObject {
public:
    // The watcher is a child of the window it closes, so it is deleted with that window and Qt
    // then drops the event filter. The owner is only observed and may be destroyed first.
    ClosesWith(QWidget* owner, QWidget* window) : QObject(window), m_window(window) {
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The pointer clears itself when the window is destroyed, and there is then nothing left
        // to close.
        if (!m_window)
            return false;
        if (event->type() == QEvent::Destroy) {
            // Queued so that the window closes after the owner's destruction has run its course,
            // not in the middle of it. With the window as context, the call is discarded if the
            // window is deleted first, so w is valid whenever the lambda runs.
            QMetaObject::invokeMethod(
                m_window.data(), [w = m_window] { w->close(); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            // Looked at once the turn is over: a capture holds the windows it hides after hiding them.
            QMetaObject::invokeMethod(
                m_window.data(),
                [w = m_window, owner = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                    // Decides on the state at this later moment. An owner that is gone closes the
                    // window, and so does one hidden with no hold on it. An owner shown again in
                    // the meantime, or hidden but held by a capture, leaves the window open.
                    if (!owner || (!owner->isVisible() && !WindowHiding::isHeld(owner)))
                        w->close();
                },
                Qt::QueuedConnection);
        }
        // The filter only watches; returning false lets the owner handle its events as usual.
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

// A campaign opened over the first run's onboarding belongs to it and closes with it: left alone,
// its frameless card floated over whatever the person opened next.
void closeCampaignWithOnboarding() {
    // There may be no campaign controller, or one without a window, for instance when no campaign
    // was pending. Both cases leave card null and end the function.
    FeatureIntroWindowController* campaign = FeatureIntroManager::shared().windowController();
    QWidget* card = campaign ? campaign->window() : nullptr;
    if (!card)
        return;
    // Each onboarding window visible now gets its own watcher, so with both open, closing either
    // one closes the card. Hidden windows are skipped, as they would send no further hide event to
    // react to.
    for (QWidget* onboarding :
         {SplashWindowController::shared().splashWindow(), ZelkOnboardingWindowController::shared().window()})
        if (onboarding && onboarding->isVisible())
            new ClosesWith(onboarding, card);
}

} // namespace

// Builds the hook table and returns it by value. Calling it also installs the shared configuration
// stores, so that effect comes before any hook runs; the services behind the other hooks are
// reached only when their hook is called.
LaunchHooks productionLaunchHooks() {
    LaunchHooks hooks;
    installConfigurationHooks(hooks);
    hooks.startHistoryRetention = [] {
        // The sweep also removes the sidecars (which hold unredacted originals) of files gone or changed.
        CaptureHistoryRetentionService::shared().setAnnotationSessionStore(&AnnotationSessionStore::shared());
        // Started after the session store is set, so that the first sweep can already remove
        // sidecars.
        CaptureHistoryRetentionService::shared().start();
    };
    hooks.showSplash = [](bool force) { SplashWindowController::shared().show(force); };
    hooks.showConfigurationAccess = [] { SplashWindowController::shared().showConfigurationAccess(); };
    hooks.showPendingFeatureIntroduction = [] {
        // Comes first because the function below looks for the campaign's window, which has to be
        // open before it can be tied to the onboarding.
        FeatureIntroManager::shared().showPendingCampaign();
        closeCampaignWithOnboarding();
    };
    hooks.startRecordingMetadataCleanup = [] { RecordingMetadataCleanupScheduler::shared().start(); };
    hooks.stopRecordingMetadataCleanup = [] { RecordingMetadataCleanupScheduler::shared().stop(); };
    hooks.runBrandingMigration = [](std::function<void(const BrandingMigrationResult&)> done) {
        // The migration runs in the background, and done is moved into the completion handler so
        // that it survives the return of this hook.
        whenFinished(LegacyBrandingMigration::runInBackground(UserDefaults::standard()), qApp,
                     [done = std::move(done)](const LegacyBrandingMigrationResult& r) {
                         BrandingMigrationResult out;
                         // Copied whether or not there is an error, so a migration that changed
                         // something and then failed reports both.
                         out.changed = r.changed;
                         // The failing path is appended in brackets: message "Access denied" with
                         // path "/tmp/a" becomes "Access denied (/tmp/a)".
                         if (r.error)
                             out.error = DiagnosticError(QStringLiteral("FileOperationError"),
                                                         static_cast<qint64>(r.error->code),
                                                         r.error->message + QStringLiteral(" (") +
                                                             r.failedPath + QStringLiteral(")"));
                         done(out);
                     });
    };
    return hooks;
}
