#pragma once

#include <QObject>
#include <functional>

class UserDefaults;
class ZelkOnboardingWindowController;

// The door through which start-up and "Restart Onboarding" reach the onboarding. One per process.
class SplashWindowController : public QObject {
    Q_OBJECT
public:
    static inline const QString onboardingCompletedKey = QStringLiteral("onboardingCompleted");

    SplashWindowController(UserDefaults& defaults, std::function<bool()> hasScreenCapturePermission,
                           ZelkOnboardingWindowController& onboarding, QObject* parent = nullptr);
    static SplashWindowController& shared();
    static void setShared(SplashWindowController* controller);

    // Shows the onboarding panel unless onboarding is done and capture is permitted; always when forced.
    void show(bool forceOnboarding);
    // The paged flow at its configuration-folder page.
    void showConfigurationAccess();

private:
    UserDefaults& m_defaults;
    std::function<bool()> m_hasPermission;
    ZelkOnboardingWindowController& m_onboarding;
};
