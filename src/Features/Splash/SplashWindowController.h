#pragma once

#include "Features/Splash/SplashSettings.h"
#include "SplashOnboardingRootView.h"
#include "SplashScreen.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class SplashWindow;
class UserDefaults;
class ZelkOnboardingWindowController;

// The door through which start-up and "Restart Onboarding" reach the onboarding. One per process.
class SplashWindowController : public QObject {
    Q_OBJECT
public:
    SplashWindowController(UserDefaults& defaults, std::function<bool()> hasScreenCapturePermission,
                           ZelkOnboardingWindowController& onboarding,
                           SplashOnboardingRootView::Services pages = {}, QObject* parent = nullptr);
    static SplashWindowController& shared();
    static void setShared(SplashWindowController* controller);

    // Shows the onboarding panel unless onboarding is done and capture is permitted; always when forced.
    void show(bool forceOnboarding);
    // The paged flow at its configuration-folder page, as the flow's only page.
    void showConfigurationAccess();
    // Fades the shown window out and closes it.
    void dismiss();
    QWidget* splashWindow() const;
    // The paged flow from `initialScreen`; the start-up's configuration-folder page is its only
    // caller in the application.
    void showWindow(bool forceOnboarding, SplashScreen initialScreen,
                    const std::optional<QList<SplashScreen>>& steps);

private:
    UserDefaults& m_defaults;
    std::function<bool()> m_hasPermission;
    ZelkOnboardingWindowController& m_onboarding;
    SplashOnboardingRootView::Services m_pages;
    QPointer<SplashWindow> m_splashWindow;
};
