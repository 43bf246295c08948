#pragma once

#include "LaunchHooks.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QObject>
#include <QUrl>
#include <memory>

class AppStatusBarController;
class DeepLinkTargets;
class UserDefaults;

// Starts the long-lived services in a fixed order once the launch gates have passed, and stops
// them in a fixed order at quit.
class AppCoordinator : public QObject {
    Q_OBJECT
public:
    explicit AppCoordinator(UserDefaults& defaults, LaunchHooks hooks = {}, QObject* parent = nullptr);

    ~AppCoordinator() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Routes one zurivedizoduvu: URL to its owner.
    void handleDeepLink(const QUrl& url);

    DeepLinkTargets& targets() { return *m_targets; }
    void setTargets(std::unique_ptr<DeepLinkTargets> targets);

    // The status item set up at launch; without one that step is skipped. Settings requests
    // of the built-in targets open through it.
    void setStatusBarController(AppStatusBarController* controller);

    // Stores the seed value of each seeded key that has neither a stored nor a registered value.
    static void seedDefaults(UserDefaults& defaults);

    // Delays of the start-up experience, shortened by tests.
    int splashDelayMs = 300;
    int featureIntroDelayMs = 1500;

    static inline const QString showOnboardingNotification = QStringLiteral("showOnboarding");

private:
    void reportUnreadableSettings();
    std::optional<ConfigurationAutoImportResult> applyUserConfigurationIfNeeded();
    void presentStartupExperience(const std::optional<ConfigurationAutoImportResult>& result);
    void observeNotifications();

    UserDefaults& m_defaults;
    LaunchHooks m_hooks;
    QList<NotificationCenter::Token> m_observers;
    bool m_launchSyncStarted = false;
    bool m_brandingChanged = false; // known before the sync started
    std::unique_ptr<DeepLinkTargets> m_targets;
    AppStatusBarController* m_statusBar = nullptr;
    bool m_hasOwnTargets = true;
};
