/*
 * Runs the application's start and shutdown and routes deep links in between. At launch it opens
 * the log session, reports unreadable settings, seeds defaults, imports the user's configuration,
 * starts synchronisation and background jobs, sets up the status item and finally schedules the
 * splash. Features are reached through optional LaunchHooks, so steps without a hook are skipped.
 * The import result travels from the launch step to two later decisions: whether to schedule a
 * sync, and which window to show first. Targets and the status bar controller must be set before
 * launch, because setup is given a raw pointer to the targets.
 */
#include "AppCoordinator.h"

#include "AppStatusBarController.h"
#include "DeepLinkTargets.h"
#include "Features/Capture/RecognitionCaptureServices.h"
#include "Features/Preferences/QuorDefaultsMigration.h"
#include "ZuriVedizoduvuDeepLinkHandler.h"

#include "Features/Splash/SplashSettings.h"
#include "LostScreenWindows.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/AppToastManager.h"
#include "Services/Diagnostics/CrashSentinel.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/DiagnosticsSettings.h"
#include "Services/Diagnostics/LogCleanupScheduler.h"
#include "Services/History/HistorySettings.h"
#include "Services/Updates/UpdaterManager.h"
#include "Shared/Localization/Texts/Common.h"
#include "Shared/Models/ApplicationSettings.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QTimer>

// The placeholder targets make m_targets non-null from the start, so handleDeepLink can
// dereference it before a status bar controller or other targets are supplied.
AppCoordinator::AppCoordinator(UserDefaults& defaults, LaunchHooks hooks, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_hooks(std::move(hooks)),
      m_targets(std::make_unique<UnbuiltDeepLinkTargets>()) {}

namespace {

// Until the features exist, the settings window is the status item's to open.
class StatusBarRoutedTargets : public UnbuiltDeepLinkTargets {
public:
    explicit StatusBarRoutedTargets(AppStatusBarController* controller) : m_controller(controller) {}
    void openPreferencesWindow(std::optional<PreferencesTab> tab) override {
        m_controller->openPreferencesWindow(tab);
    }

private:
    // Not owned: the controller has to outlive this object, which openPreferencesWindow uses
    // without a null check.
    AppStatusBarController* m_controller;
};

} // namespace

// Defined where DeepLinkTargets is a complete type, as the unique_ptr member needs when it deletes
// its object.
AppCoordinator::~AppCoordinator() = default;

// The new targets must not be null, as handleDeepLink dereferences them unchecked. The previous
// object is destroyed here, so pointers taken from it earlier become invalid.
void AppCoordinator::setTargets(std::unique_ptr<DeepLinkTargets> targets) {
    m_targets = std::move(targets);
    // With the flag cleared, a later setStatusBarController leaves these targets in place instead
    // of swapping in its own.
    m_hasOwnTargets = false;
}

void AppCoordinator::setStatusBarController(AppStatusBarController* controller) {
    m_statusBar = controller;
    // Text capture shows its progress on the tray icon while there is one.
    QPointer<AppStatusBarController> bar(controller);
    // The closures outlive this call, so they hold a QPointer, which turns null when the
    // controller is destroyed. From then on, or if controller was null to begin with, the item
    // reports itself as not visible and setting the progress does nothing.
    RecognitionCaptureServices::setSharedStatusItem([bar] { return bar && bar->isMenuBarIconVisible(); },
                                                    [bar](bool on) {
                                                        if (bar)
                                                            bar->setProcessing(on);
                                                    });
    // Supplied targets win over the routed ones. A null controller changes nothing here either,
    // since StatusBarRoutedTargets could not forward to it.
    if (m_hasOwnTargets && controller)
        m_targets = std::make_unique<StatusBarRoutedTargets>(controller);
}

void AppCoordinator::handleDeepLink(const QUrl& url) {
    // The handler is built anew for each link, so it uses whichever targets are current and keeps
    // nothing from one link to the next.
    ZuriVedizoduvuDeepLinkHandler(*m_targets, m_defaults).handle(url);
}

void AppCoordinator::seedDefaults(UserDefaults& defaults) {
    // Stored with their declared defaults, so that every later reader finds them.
    const auto seed = [&defaults](const auto& setting) {
        // The test is whether a value exists, not whether it is truthy: a switch the user stored
        // as false is valid and stays false, and only a missing key receives the fallback.
        if (!defaults.object(setting.name()).isValid())
            setting.write(defaults, setting.fallback());
    };
    seed(DiagnosticsSettings::retentionDays);
    seed(ApplicationSettings::urlSchemeEnabled);
    seed(HistorySettings::enabled);
    seed(HistorySettings::retentionDays);
    seed(HistorySettings::maxCount);
    seed(HistorySettings::openOnLaunch);
    seed(HistorySettings::floatingEnabled);
    seed(HistorySettings::floatingPosition);
    seed(HistorySettings::floatingMaxDisplayedItems);
}

// A settings file that could not be read was set aside and the settings start afresh (all of them,
// or those whose values could not be read): the user is told once, naming the kept copy.
void AppCoordinator::reportUnreadableSettings() {
    const QString problem = m_defaults.loadError();
    if (problem.isEmpty())
        return;
    // An empty string means that no copy was kept, which selects the message without a file name
    // below.
    const QString kept = m_defaults.loadKeptCopy();
    // Only the values that could not be read were reset when the rest of the file was.
    const std::optional<int> dropped = m_defaults.loadDroppedValueCount();
    logWarning(
        DiagnosticLogCategory::preferences, QStringLiteral("Settings file unreadable; settings reset"),
        LogContext{{QStringLiteral("reason"), problem},
                   {QStringLiteral("reset"), dropped ? QString::number(*dropped) : QStringLiteral("all")},
                   {QStringLiteral("keptAs"), kept.isEmpty() ? QStringLiteral("none") : kept}});
    namespace T = L10n::Common;
    // Picks one of four texts from two facts. With dropped = 3 and a kept copy, the user reads the
    // partial message with 3 and the copy's name; with dropped empty and no copy, the plain
    // message about a full reset.
    const QString message =
        dropped ? (kept.isEmpty() ? T::settingsPartlyUnreadable(*dropped)
                                  : T::settingsPartlyUnreadableKeptAs(*dropped, kept))
                : (kept.isEmpty() ? T::settingsUnreadable() : T::settingsUnreadableKeptAs(kept));
    AppToastManager::shared().show(message, AppToastStyle::warning, AppToastPosition::bottomCenter, 6,
                                   AppToastVariant::regular, AppToastIconMode::symbol);
}

void AppCoordinator::applicationDidFinishLaunching() {
    // Installed, the icon theme has our icon; run from the build tree it has none, and the copy
    // built into the executable shows instead.
    QIcon icon = QIcon::fromTheme(QStringLiteral("zurivedizoduvu"));
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/icons/zurivedizoduvu.svg"));
    QGuiApplication::setWindowIcon(icon);

    // Asked for before the log session starts but written to the log only after it, hence the
    // local variable.
    const bool crashed = CrashSentinel::shared().checkAndReset();
    DiagnosticLogger::shared().startSession();
    logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("App launch sequence started"),
            LogContext{{QStringLiteral("previousCrash"),
                        crashed ? QStringLiteral("true") : QStringLiteral("false")}});
    reportUnreadableSettings();
    seedDefaults(m_defaults);
    // Empty when no import hook is set. The value is kept because both the sync decision and the
    // delayed splash below need it.
    const std::optional<ConfigurationAutoImportResult> imported = applyUserConfigurationIfNeeded();

    if (m_hooks.runBrandingMigration) {
        // The walk of the capture folder may be long; its outcome can still ask for a sync.
        m_hooks.runBrandingMigration([this](const BrandingMigrationResult& branding) {
            if (branding.changed)
                logInfo(DiagnosticLogCategory::preferences,
                        QStringLiteral("Legacy capture folder and filename defaults migrated"));
            if (branding.error)
                DiagnosticLogger::shared().logError(DiagnosticLogCategory::fileAccess, *branding.error,
                                                    QStringLiteral("Legacy capture folder migration failed"));
            // The callback may run at once or long after launch. If at once, m_launchSyncStarted
            // is not yet set and this field feeds forceSync below. If later, forceSync has already
            // been computed without it, so the callback schedules the sync itself.
            m_brandingChanged = branding.changed;
            if (branding.changed && m_launchSyncStarted && m_hooks.scheduleConfigurationSyncAtLaunch)
                m_hooks.scheduleConfigurationSyncAtLaunch();
        });
    }

    if (m_hooks.startConfigurationSync) {
        m_hooks.startConfigurationSync();
        m_launchSyncStarted = true;
        // A freshly applied file already matches the settings, so it needs no sync unless a
        // migration changed them as well. An applied import with no migration schedules nothing;
        // applied with a migration, an unchanged file or no import at all does schedule one.
        const bool forceSync = m_brandingChanged || QuorDefaultsMigration::didMigrateThisLaunch();
        const bool applied = imported && imported->status == ConfigurationAutoImportResult::Status::applied;
        if ((forceSync || !applied) && m_hooks.scheduleConfigurationSyncAtLaunch)
            m_hooks.scheduleConfigurationSyncAtLaunch();
    }

    LogCleanupScheduler::shared().start();
    if (m_hooks.startRecordingMetadataCleanup)
        m_hooks.startRecordingMetadataCleanup();
    if (m_hooks.startHistoryRetention)
        m_hooks.startHistoryRetention();
    logDebug(DiagnosticLogCategory::lifecycle, QStringLiteral("Background schedulers started"));

    if (m_statusBar || m_hooks.setupStatusItem) {
        // setup gets the raw pointer held by m_targets, so replacing the targets afterwards would
        // leave the controller with a destroyed object. The hook runs in addition to the
        // controller, not instead of it.
        if (m_statusBar)
            m_statusBar->setup(m_targets.get(), &UpdaterManager::shared());
        if (m_hooks.setupStatusItem)
            m_hooks.setupStatusItem();
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Status bar controller configured"));
    }

    // The import result is captured by value because this function has returned by the time the
    // timer fires. Passing this as context drops the call if the coordinator is destroyed first.
    QTimer::singleShot(splashDelayMs, this, [this, imported] {
        logDebug(DiagnosticLogCategory::ui, QStringLiteral("Splash presentation scheduled"));
        presentStartupExperience(imported);
    });
    observeNotifications();
    LostScreenWindows::install(this);
}

// Nullopt means that no import hook exists, which differs from a skipped import: a skip comes back
// as a status with its file path. The switch only logs; the result is returned unchanged for the
// caller to act on.
std::optional<ConfigurationAutoImportResult> AppCoordinator::applyUserConfigurationIfNeeded() {
    if (!m_hooks.applyConfigurationOnLaunch)
        return std::nullopt;
    using S = ConfigurationAutoImportResult::Status;
    const ConfigurationAutoImportResult r = m_hooks.applyConfigurationOnLaunch();
    const LogContext fileOnly{{QStringLiteral("file"), r.filePath}};
    LogContext counts{{QStringLiteral("file"), r.filePath},
                      {QStringLiteral("changes"), QString::number(r.changes)},
                      {QStringLiteral("warnings"), QString::number(r.warnings)},
                      {QStringLiteral("errors"), QString::number(r.errors)}};
    switch (r.status) {
    case S::applied:
        logInfo(DiagnosticLogCategory::preferences, QStringLiteral("TOML configuration auto-applied"),
                counts);
        break;
    case S::failed:
        // The error text is added to the context only for a failed import, and only when the hook
        // supplied one.
        if (r.error)
            counts.insert(QStringLiteral("error"), *r.error);
        logWarning(DiagnosticLogCategory::preferences, QStringLiteral("TOML configuration auto-apply failed"),
                   counts);
        break;
    case S::skippedMissingFile:
        logDebug(DiagnosticLogCategory::preferences,
                 QStringLiteral("TOML configuration auto-apply skipped; file missing"), fileOnly);
        break;
    case S::skippedPermissionRequired:
        logDebug(DiagnosticLogCategory::preferences,
                 QStringLiteral("TOML configuration auto-apply skipped; folder access required"), fileOnly);
        break;
    case S::skippedUnchanged:
        logDebug(DiagnosticLogCategory::preferences,
                 QStringLiteral("TOML configuration auto-apply skipped; file unchanged"), fileOnly);
        break;
    }
    return r;
}

// Chooses between asking for folder access and the normal splash. Access is asked for only if the
// import lacked permission, onboarding is complete and the prompt has not been shown. On the next
// launch the stored flag is true, so the same result leads to the splash; a user still in
// onboarding gets the splash as well.
void AppCoordinator::presentStartupExperience(const std::optional<ConfigurationAutoImportResult>& result) {
    const bool accessOnboarding =
        result && result->status == ConfigurationAutoImportResult::Status::skippedPermissionRequired &&
        m_defaults.boolValue(SplashSettings::onboardingCompleted.name()) &&
        !m_defaults.boolValue(QStringLiteral("configuration.accessOnboardingPrompted"));
    if (accessOnboarding) {
        // Stored before the window is requested, so this branch is not taken again while the flag
        // remains in the settings.
        m_defaults.set(QStringLiteral("configuration.accessOnboardingPrompted"), true);
        logInfo(DiagnosticLogCategory::ui, QStringLiteral("Configuration access onboarding scheduled"));
        if (m_hooks.showConfigurationAccess)
            m_hooks.showConfigurationAccess();
        return;
    }
    if (m_hooks.showSplash)
        m_hooks.showSplash(false);
    // This timer starts when the splash is requested, so the introduction comes splashDelayMs plus
    // featureIntroDelayMs after launch scheduled it. The access branch returns earlier and shows
    // no introduction in that launch.
    QTimer::singleShot(featureIntroDelayMs, this, [this] {
        m_defaults.remove(QStringLiteral("hasSeenSmartElementIntro"));
        if (m_hooks.showPendingFeatureIntroduction)
            m_hooks.showPendingFeatureIntroduction();
    });
}

void AppCoordinator::observeNotifications() {
    m_observers.append(NotificationCenter::defaultCenter().addObserver(
        showOnboardingNotification, this, [this](const Notification&) {
            // Queued so that the hook runs from the event loop of this object's thread and not
            // inside the poster's call, whichever thread that is on. Qt discards the queued call
            // if the coordinator is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    logInfo(DiagnosticLogCategory::ui,
                            QStringLiteral("Onboarding requested from notification"));
                    if (m_hooks.showSplash)
                        m_hooks.showSplash(true);
                },
                Qt::QueuedConnection);
        }));
    logDebug(DiagnosticLogCategory::lifecycle, QStringLiteral("App notifications observed"),
             LogContext{{QStringLiteral("observerCount"), QString::number(m_observers.size())}});
}

void AppCoordinator::applicationWillTerminate() {
    // Both hooks must exist before the pending check is made. The sync runs here, ahead of
    // stopConfigurationSync, and a failure is logged without holding up the rest of the shutdown.
    if (m_hooks.hasPendingConfigurationSync && m_hooks.syncConfigurationNowForTermination &&
        m_hooks.hasPendingConfigurationSync()) {
        const auto synced = m_hooks.syncConfigurationNowForTermination();
        if (!synced)
            DiagnosticLogger::shared().logError(
                DiagnosticLogCategory::preferences, synced.error(),
                QStringLiteral("TOML configuration sync before termination failed"));
    }
    logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("App terminated normally"));
    CrashSentinel::shared().markTerminated();
    LogCleanupScheduler::shared().stop();
    if (m_hooks.stopRecordingMetadataCleanup)
        m_hooks.stopRecordingMetadataCleanup();
    if (m_hooks.stopConfigurationSync)
        m_hooks.stopConfigurationSync();
    // The exchange empties m_observers before the loop, so a second call finds no tokens and
    // removes nothing twice.
    for (NotificationCenter::Token t : std::exchange(m_observers, {}))
        NotificationCenter::defaultCenter().removeObserver(t);
    // Flushing comes after the last log entry made here, and the settings are synchronised last so
    // that changes from the steps above are included.
    DiagnosticLogger::shared().flush();
    m_defaults.synchronize();
}
