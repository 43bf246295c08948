#include "SplashWindowController.h"

#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

namespace {
SplashWindowController* sharedController = nullptr;
}

SplashWindowController::SplashWindowController(UserDefaults& defaults,
                                               std::function<bool()> hasScreenCapturePermission,
                                               ZelkOnboardingWindowController& onboarding, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_hasPermission(std::move(hasScreenCapturePermission)),
      m_onboarding(onboarding) {}

SplashWindowController& SplashWindowController::shared() {
    Q_ASSERT(sharedController);
    return *sharedController;
}

void SplashWindowController::setShared(SplashWindowController* controller) {
    sharedController = controller;
}

void SplashWindowController::show(bool forceOnboarding) {
    if (!forceOnboarding && m_defaults.boolValue(onboardingCompletedKey) && m_hasPermission &&
        m_hasPermission())
        return;
    m_onboarding.show();
}

void SplashWindowController::showConfigurationAccess() {
    logInfo(DiagnosticLogCategory::ui,
            QStringLiteral("Configuration access onboarding is not part of this build"));
}
