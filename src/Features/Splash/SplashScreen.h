#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The pages of the paged onboarding, in flow order.
enum class SplashScreen { splash, language, permissions, configAccess, shortcuts, diagnostics, completion };

inline constexpr std::array<SplashScreen, 7> allSplashScreens{
    SplashScreen::splash,    SplashScreen::language,    SplashScreen::permissions, SplashScreen::configAccess,
    SplashScreen::shortcuts, SplashScreen::diagnostics, SplashScreen::completion};

// The case name, as log contexts show it ("configAccess").
QString toRaw(SplashScreen screen);

// Every page but the splash.
QList<SplashScreen> defaultOnboardingSteps();

// Where back and forward lead from a page; none for forward means the flow ends there.
struct SplashPageLinks {
    std::optional<SplashScreen> back;
    std::optional<SplashScreen> forward;
    bool operator==(const SplashPageLinks&) const = default;
};
SplashPageLinks splashPageLinks(SplashScreen screen, bool needsOnboarding);

// The page dots: one per step, the current one filled; none while the page is not a step.
struct SplashPageDots {
    int count = 0;
    int filled = 0;
    bool operator==(const SplashPageDots&) const = default;
};
std::optional<SplashPageDots> splashPageDots(const QList<SplashScreen>& steps, SplashScreen current);
