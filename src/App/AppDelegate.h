#pragma once

#include "App/Launch/LaunchRequest.h"
#include "AppLaunchPolicy.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>
#include <functional>
#include <memory>

class AppCoordinator;
class LaunchDialogs;
class LaunchServices;
class UserDefaults;

// Owns the launch gates and their recovery dialogs, creates the coordinator, holds URL and file
// requests that arrive before launch has finished, and starts the ordered stop at quit.
class AppDelegate {
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        LaunchServices* services = nullptr;
        LaunchDialogs* dialogs = nullptr;
        std::function<AppLaunchPolicy()> launchPolicyProvider;
        std::function<std::unique_ptr<AppCoordinator>()> makeCoordinator;
        std::function<void()> terminate; // asks the application to quit
        std::function<void(bool visible)> setDockIconVisible;
        std::function<bool()> hasVisibleWindows;
        std::function<QString()> bundleIdentifier;
    };

    explicit AppDelegate(Dependencies deps);
    ~AppDelegate();

    // `launched` runs once the launch has passed its gates (at once when none asks anything).
    void applicationDidFinishLaunching(std::function<void()> launched = {});
    void applicationWillTerminate();

    // An open-URL request: routed when the coordinator exists, queued before.
    void handleUrl(const QString& text);
    // An open-file request; non-file URLs are dropped.
    void openUrls(const QList<QUrl>& urls);
    // Another launch while running, with nothing to hand over.
    bool applicationShouldHandleReopen();
    // A process relaunched from the settings window (a change of language) shows it again, on the
    // pane last shown.
    void showSettingsAfterRelaunch();
    // A Dock menu entry (a desktop-file action); not gated on the URL scheme.
    void handleDockMenuAction(DockMenuAction action);
    // A request from the command line or a later launch.
    void handleLaunchRequest(const LaunchRequest& request);

    AppCoordinator* coordinator() const { return m_coordinator.get(); }
    bool didFinishLaunching() const { return m_didFinishLaunching; }
    const QList<QUrl>& pendingDeepLinkUrls() const { return m_pendingDeepLinkUrls; }
    const QList<QUrl>& pendingOpenFileUrls() const { return m_pendingOpenFileUrls; }

private:
    QCoro::Task<void> launchThroughGates(std::function<void()> launched);
    QCoro::Task<bool> runStorageMigrationGate();
    QCoro::Task<bool> runDatabaseGate();
    void finishLaunching();
    void openFile(const QUrl& url);

    Dependencies m_deps;
    std::unique_ptr<AppCoordinator> m_coordinator;
    QList<QUrl> m_pendingDeepLinkUrls;
    QList<QUrl> m_pendingOpenFileUrls;
    QList<DockMenuAction> m_pendingDockActions;
    bool m_didFinishLaunching = false;
};
