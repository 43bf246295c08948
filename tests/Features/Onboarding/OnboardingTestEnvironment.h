#pragma once

#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Appearance/ThemeManager.h"
#include "support/FakeSystemAppearance.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

// What every onboarding surface reads: its own defaults, a light desktop the test may darken,
// and English as the language.
struct OnboardingTestEnvironment : ::testing::Test {
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    FakeSystemAppearance system{ColorScheme::light};
    ThemeManager theme{defaults, system};
    AppLanguageManager languages{defaults, L10n::shippedLanguages(), {"en"}};
    OnboardingLocalizationController localization{languages};

    OnboardingTestEnvironment() { ThemeManager::setShared(&theme); }
    ~OnboardingTestEnvironment() override { ThemeManager::setShared(nullptr); }
};
