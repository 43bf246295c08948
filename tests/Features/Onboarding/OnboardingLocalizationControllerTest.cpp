/*
 * Tests the language choice during onboarding against a defaults file in a temporary home. Each
 * test builds the defaults, the language manager and the controller in that order, as each needs
 * the one before. Selecting a language changes the controller's texts at once, while the stored
 * override changes only on commitLanguageSelection().
 */
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QVariantList>
#include <gtest/gtest.h>

namespace {

const QStringList shipped = L10n::shippedLanguages();

// Regional Chinese codes are mapped to their script whatever their case: zh-TW and zh-HK give
// zh-Hant, zh-cn and zh-SG give zh-Hans. An empty selection means Auto.
TEST(OnboardingLocalizationController, StartsFromTheStoredOverrideNormalised) {
    const struct {
        QVariant stored; // invalid: nothing stored
        const char* selected;
        const char* effective;
    } cases[] = {
        {{}, "", "en"},
        {QVariantList{"fr"}, "fr", "fr"},
        {QVariantList{"zh-TW"}, "zh-Hant", "zh-Hant"},
        {QVariantList{"zh-HK"}, "zh-Hant", "zh-Hant"},
        {QVariantList{"zh-cn"}, "zh-Hans", "zh-Hans"},
        {QVariantList{"zh-SG"}, "zh-Hans", "zh-Hans"},
        {QVariantList{"tlh"}, "", "en"}, // no known language: Auto
    };
    for (const auto& c : cases) {
        // A new home for each case keeps one override from leaking into the next.
        TempHome home;
        UserDefaults defaults(home.filePath("defaults.json"));
        if (c.stored.isValid())
            defaults.set(AppLanguageManager::overrideKey, c.stored);
        // The system language is not an offered one, so Auto resolves to English in the cases that
        // expect "en".
        AppLanguageManager languages(defaults, shipped, {QStringLiteral("sw-KE")});
        OnboardingLocalizationController controller(languages);
        EXPECT_EQ(controller.selectedLanguageIdentifier(), QString::fromUtf8(c.selected));
        EXPECT_EQ(controller.effectiveLanguageIdentifier(), QString::fromUtf8(c.effective));
        // A stored override is already the running language, so nothing is left to apply.
        EXPECT_FALSE(controller.requiresRelaunchOnCompletion());
    }
}

TEST(OnboardingLocalizationController, PreviewsAPickAndStoresItOnlyWhenCommitted) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    AppLanguageManager languages(defaults, shipped, {QStringLiteral("en-GB")});
    OnboardingLocalizationController controller(languages);
    EXPECT_EQ(controller.string("permission-row.granted", "Granted"), QStringLiteral("Granted"));

    int changes = 0;
    QObject::connect(&controller, &OnboardingLocalizationController::selectedLanguageIdentifierChanged,
                     [&] { ++changes; });
    controller.selectLanguage(QStringLiteral("fr"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller.string("permission-row.granted", "Granted"), QStringLiteral("Accordée"));
    // The French template replaces the fallback "%@", and the argument is filled into it.
    EXPECT_EQ(controller.format("whats-new.welcome.description", "%@", {}, {QStringLiteral("2.1")}),
              QStringLiteral("La version 2.1 est arrivée. Découvrez rapidement ce qu’elle apporte."));
    EXPECT_TRUE(controller.requiresRelaunchOnCompletion());
    EXPECT_FALSE(defaults.hasStoredValue(AppLanguageManager::overrideKey));

    // Back to the running language: nothing to relaunch, nothing new stored.
    controller.selectLanguage(QString());
    EXPECT_FALSE(controller.requiresRelaunchOnCompletion());
    // Committing Auto when nothing was stored leaves the key absent.
    controller.commitLanguageSelection();
    EXPECT_FALSE(defaults.hasStoredValue(AppLanguageManager::overrideKey));

    controller.selectLanguage(QStringLiteral("de"));
    controller.commitLanguageSelection();
    // The override is stored as a list, even for a single language.
    EXPECT_EQ(defaults.object(AppLanguageManager::overrideKey).toList(), QVariantList{"de"});
}

TEST(OnboardingLocalizationController, AutoStandsForEnglishWithoutOfferedLanguages) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    AppLanguageManager languages(defaults, {}, {QStringLiteral("fr-FR")});
    OnboardingLocalizationController controller(languages);
    EXPECT_TRUE(controller.availableOptions().isEmpty());
    // French is what the system asks for, but with no languages offered there is nothing to match,
    // and English is the fallback.
    EXPECT_EQ(controller.systemResolvedIdentifier(), QStringLiteral("en"));
}

} // namespace
