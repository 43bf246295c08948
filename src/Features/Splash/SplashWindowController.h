#pragma once

#include "SplashOnboardingRootView.h"
#include "SplashScreen.h"
#include "SplashWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class UserDefaults;

// The door through which start-up and Restart Onboarding reach the first-run windows: the
// onboarding panel, or the paged onboarding window at a page.
class SplashWindowController : public QObject {
    Q_OBJECT
public:
    static inline const QString onboardingCompletedKey = QStringLiteral("onboardingCompleted");
    static inline const QString splashSkippedKey = QStringLiteral("splashSkipped");
    static inline const QString skipOnceKey = QStringLiteral("splash.skipOnceAfterOnboardingRelaunch");

    struct Dependencies {
        UserDefaults* defaults = nullptr;
        // Screen capture can be used now.
        std::function<bool()> hasPermission;
        std::function<void()> showOnboardingPanel;
        // What each new paged flow is built with (a new localization controller every time).
        std::function<SplashOnboardingRootView::Dependencies()> flowDependencies;
        // The window fades only where that can be seen.
        std::function<bool()> canAnimate;
        std::function<ColorScheme()> colorScheme;
    };

    explicit SplashWindowController(Dependencies dependencies, QObject* parent = nullptr);
    ~SplashWindowController() override;

    // Set by the application at start-up.
    static SplashWindowController& shared();
    static void setShared(SplashWindowController* controller);

    // The onboarding panel unless onboarding is completed and screen capture can be used, or
    // always when forced.
    void show(bool forceOnboarding);
    // The paged flow at its configuration-folder page, as its only step.
    void showConfigurationAccess();
    // Fades the shown window out and closes it.
    void dismiss();

    bool hasCompletedOnboarding() const;
    SplashWindow* splashWindow() const { return m_splashWindow; }
    SplashOnboardingRootView* rootView() const { return m_root; }

private:
    void showWindow(bool forceOnboarding, SplashScreen initialScreen,
                    std::optional<QList<SplashScreen>> steps);
    void windowClosed(SplashWindow* window);

    Dependencies m_deps;
    QPointer<SplashWindow> m_splashWindow;
    QPointer<SplashOnboardingRootView> m_root;
};
