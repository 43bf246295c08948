#pragma once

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
    explicit AppCoordinator(UserDefaults& defaults, QObject* parent = nullptr);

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

private:
    UserDefaults& m_defaults;
    std::unique_ptr<DeepLinkTargets> m_targets;
    AppStatusBarController* m_statusBar = nullptr;
    bool m_hasOwnTargets = true;
};
