#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

// The pages of the paged onboarding, in flow order.
enum class SplashScreen { splash, language, permissions, configAccess, shortcuts, diagnostics, completion };

inline constexpr std::array allSplashScreens{
    SplashScreen::splash,    SplashScreen::language,    SplashScreen::permissions, SplashScreen::configAccess,
    SplashScreen::shortcuts, SplashScreen::diagnostics, SplashScreen::completion};

// The case name a log context shows ("configAccess").
QString toRaw(SplashScreen screen);
std::optional<SplashScreen> splashScreenFromRaw(const QString& raw);

// Every page but the splash: the steps the page dots count.
QList<SplashScreen> defaultOnboardingSteps();
