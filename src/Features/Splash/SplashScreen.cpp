/*
 * Holds the fixed order of the onboarding pages and what follows from it. splashPageLinks gives
 * each page its neighbours, with gaps where the flow has an end, and splashPageDots turns a list
 * of steps and the current page into a count and a position.
 */
#include "SplashScreen.h"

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
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new page lacks a name.
    return {};
}

QList<SplashScreen> defaultOnboardingSteps() {
    return {SplashScreen::language,  SplashScreen::permissions, SplashScreen::configAccess,
            SplashScreen::shortcuts, SplashScreen::diagnostics, SplashScreen::completion};
}

SplashPageLinks splashPageLinks(SplashScreen screen, bool needsOnboarding) {
    using S = SplashScreen;
    switch (screen) {
    case S::splash:
        // Without onboarding the splash leads nowhere, so both links are empty.
        return {std::nullopt, needsOnboarding ? std::optional(S::language) : std::nullopt};
    case S::language:
        return {S::splash, S::permissions};
    case S::permissions:
        return {S::language, S::configAccess};
    case S::configAccess:
        // Outside onboarding this page stands alone and must not lead into the flow.
        if (!needsOnboarding)
            return {std::nullopt, std::nullopt};
        return {S::permissions, S::shortcuts};
    case S::shortcuts:
        return {S::configAccess, S::diagnostics};
    case S::diagnostics:
        return {S::shortcuts, S::completion};
    case S::completion:
        return {S::diagnostics, std::nullopt};
    }
    return {};
}

std::optional<SplashPageDots> splashPageDots(const QList<SplashScreen>& steps, SplashScreen current) {
    const qsizetype index = steps.indexOf(current);
    // The splash is no default step, so it gets no dots; permissions gives index 1 of 6.
    if (index < 0)
        return std::nullopt;
    return SplashPageDots{static_cast<int>(steps.size()), static_cast<int>(index)};
}
