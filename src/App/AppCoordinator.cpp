#include "AppCoordinator.h"

#include "AppStatusBarController.h"
#include "DeepLinkTargets.h"
#include "ZuriVedizoduvuDeepLinkHandler.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/CrashSentinel.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/Diagnostics/LogCleanupScheduler.h"
#include "Services/Updates/UpdaterManager.h"

#include <QGuiApplication>
#include <QIcon>

AppCoordinator::AppCoordinator(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_targets(std::make_unique<UnbuiltDeepLinkTargets>()) {}

namespace {

// Until the features exist, the settings window is the status item's to open.
class StatusBarRoutedTargets : public UnbuiltDeepLinkTargets {
public:
    explicit StatusBarRoutedTargets(AppStatusBarController* controller) : m_controller(controller) {}
    void openPreferencesWindow(std::optional<PreferencesTab> tab) override { m_controller->openPreferencesWindow(tab); }

private:
    AppStatusBarController* m_controller;
};

} // namespace

AppCoordinator::~AppCoordinator() = default;

void AppCoordinator::setTargets(std::unique_ptr<DeepLinkTargets> targets) {
    m_targets = std::move(targets);
    m_hasOwnTargets = false;
}

void AppCoordinator::setStatusBarController(AppStatusBarController* controller) {
    m_statusBar = controller;
    if (m_hasOwnTargets && controller)
        m_targets = std::make_unique<StatusBarRoutedTargets>(controller);
}

void AppCoordinator::handleDeepLink(const QUrl& url) { ZuriVedizoduvuDeepLinkHandler(*m_targets, m_defaults).handle(url); }

void AppCoordinator::seedDefaults(UserDefaults& defaults) {
    const std::pair<const char*, QVariant> seeds[] = {
        {"diagnostics.retentionDays", qlonglong(3)},
        {"urlSchemeEnabled", true},
        {"history.enabled", true},
        {"history.retentionDays", qlonglong(30)},
        {"history.maxCount", qlonglong(500)},
        {"history.openOnLaunch", false},
        {"history.floating.enabled", true},
        {"history.floating.position", QStringLiteral("topCenter")},
        {"history.floating.maxDisplayedItems", qlonglong(10)},
    };
    for (const auto& [key, value] : seeds) {
        const QString k = QString::fromLatin1(key);
        if (!defaults.object(k).isValid())
            defaults.set(k, value);
    }
}

void AppCoordinator::applicationDidFinishLaunching() {
    const QIcon icon = QIcon::fromTheme(QStringLiteral("zurivedizoduvu"));
    if (!icon.isNull())
        QGuiApplication::setWindowIcon(icon);

    const bool crashed = CrashSentinel::shared().checkAndReset();
    DiagnosticLogger::shared().startSession();
    logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("App launch sequence started"),
            LogContext{{QStringLiteral("previousCrash"), crashed ? QStringLiteral("true") : QStringLiteral("false")}});
    seedDefaults(m_defaults);
    LogCleanupScheduler::shared().start();
    logDebug(DiagnosticLogCategory::lifecycle, QStringLiteral("Background schedulers started"));
    if (m_statusBar)
        m_statusBar->setup(m_targets.get(), &UpdaterManager::shared());
}

void AppCoordinator::applicationWillTerminate() {
    logInfo(DiagnosticLogCategory::lifecycle, QStringLiteral("App terminated normally"));
    CrashSentinel::shared().markTerminated();
    LogCleanupScheduler::shared().stop();
    DiagnosticLogger::shared().flush();
    m_defaults.synchronize();
}
