#include "OnboardingPageGraph.h"

#include "Features/Splash/SplashSettings.h"
#include "OnboardingFlowView.h"
#include "Platform/Foundation/UserDefaults.h"

QString toRaw(SplashScreen screen) {
    switch (screen) {
    case SplashScreen::splash:
        return QStringLiteral("splash");
    case SplashScreen::language:
        return QStringLiteral("language");
    case SplashScreen::permissions:
        return QStringLiteral("permissions");
    case SplashScreen::configAccess:
        return QStringLiteral("configAccess");
    case SplashScreen::shortcuts:
        return QStringLiteral("shortcuts");
    case SplashScreen::diagnostics:
        return QStringLiteral("diagnostics");
    case SplashScreen::completion:
        return QStringLiteral("completion");
    }
    return {};
}

std::optional<SplashScreen> splashScreenFromRaw(const QString& raw) {
    for (SplashScreen s : allSplashScreens)
        if (toRaw(s) == raw)
            return s;
    return std::nullopt;
}

QList<SplashScreen> defaultOnboardingSteps() {
    return {SplashScreen::language,  SplashScreen::permissions, SplashScreen::configAccess,
            SplashScreen::shortcuts, SplashScreen::diagnostics, SplashScreen::completion};
}

namespace OnboardingPageGraph {

std::optional<SplashScreen> back(SplashScreen from, bool needsOnboarding) {
    using S = SplashScreen;
    switch (from) {
    case S::splash:
        return std::nullopt;
    case S::language:
        return S::splash;
    case S::permissions:
        return S::language;
    case S::configAccess:
        return needsOnboarding ? std::optional(S::permissions) : std::nullopt;
    case S::shortcuts:
        return S::configAccess;
    case S::diagnostics:
        return S::shortcuts;
    case S::completion:
        return S::diagnostics;
    }
    return std::nullopt;
}

std::optional<SplashScreen> forward(SplashScreen from, bool needsOnboarding) {
    using S = SplashScreen;
    switch (from) {
    case S::splash:
        return needsOnboarding ? std::optional(S::language) : std::nullopt;
    case S::language:
        return S::permissions;
    case S::permissions:
        return S::configAccess;
    case S::configAccess:
        return needsOnboarding ? std::optional(S::shortcuts) : std::nullopt;
    case S::shortcuts:
        return S::diagnostics;
    case S::diagnostics:
        return S::completion;
    case S::completion:
        return std::nullopt;
    }
    return std::nullopt;
}

PageDots dots(SplashScreen current, const QList<SplashScreen>& steps) {
    const qsizetype index = steps.indexOf(current);
    if (index < 0)
        return {};
    return {static_cast<int>(steps.size()), static_cast<int>(index)};
}

} // namespace OnboardingPageGraph

namespace OnboardingFlowView {

bool hasCompletedOnboarding(const UserDefaults& defaults) {
    return defaults.boolValue(SplashSettings::onboardingCompleted.name());
}

void resetOnboarding(UserDefaults& defaults) {
    SplashSettings::onboardingCompleted.write(defaults, false);
    SplashSettings::splashSkipped.write(defaults, false);
    SplashSettings::skipOnceAfterOnboardingRelaunch.remove(defaults);
}

} // namespace OnboardingFlowView
