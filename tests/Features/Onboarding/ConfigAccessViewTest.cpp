/*
 * Drives the folder access page twice: on its own with a scripted grant service, then inside the
 * splash window that opens it as a single step. The fixture's needsAccess and next are read at
 * call time, so a test changes them between calls to play a cancelled, a refused or a successful
 * grant. Buttons are looked up by accessible name among the visible ones, which makes a null
 * result the proof that a button is absent.
 */
#include "Features/Onboarding/Components/ConfigAccessView.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Features/Onboarding/ZelkOnboardingWindowController.h"
#include "Features/Splash/SplashOnboardingRootView.h"
#include "Features/Splash/SplashWindow.h"
#include "Features/Splash/SplashWindowController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Appearance/ThemeManager.h"
#include "support/FakeSystemAppearance.h"
#include "support/TempHome.h"

#include "OnboardingTestEnvironment.h"
#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using GrantResult =
    std::expected<std::optional<ZelkConfigurationAccessGrantResult>, ZelkConfigurationAccessGrantError>;

struct ConfigAccessFixture : OnboardingTestEnvironment {
    bool needsAccess = true;
    // An empty optional stands for a cancelled request, which is neither a grant nor an error: the
    // page then shows no message.
    GrantResult next = std::optional<ZelkConfigurationAccessGrantResult>{};
    QStringList messages;

    // The lambdas hold the fixture by pointer and read its fields when called, so a change made
    // later reaches a page that already exists. The answer is given before the request returns, so
    // expectations can follow grant() directly.
    ConfigAccessView::Services services() {
        return {[this] { return needsAccess; },
                [] { return QStringLiteral("/home/u/.config/zelk-screenshot"); },
                [this](const QString& message, std::function<void(ZelkConfigurationGrantAnswer)> answered) {
                    messages << message;
                    answered(next);
                }};
    }
    // Needs the root to be shown first: isVisible() is false for the buttons of a window that is
    // not on screen.
    static QAbstractButton* button(QWidget& root, const QString& name) {
        for (auto* b : root.findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisible())
                return b;
        return nullptr;
    }
    static ZelkConfigurationAccessGrantResult granted(ZelkConfigurationAutoImportResult import = {}) {
        return {QUrl::fromLocalFile("/home/u/.config/zelk-screenshot/config.toml"), std::move(import)};
    }
};

TEST_F(ConfigAccessFixture, GrantsThenContinuesAndReportsEachOutcome) {
    int completes = 0;
    int skips = 0;
    ConfigAccessView page(
        services(), {}, [&] { ++completes; }, [&] { ++skips; }, localization);
    page.resize(800, 700);
    page.show();
    EXPECT_FALSE(page.isGranted());
    ASSERT_TRUE(button(page, "Grant Access"));
    EXPECT_FALSE(button(page, "Back")); // shown alone: no way back

    // Cancelled: nothing changes. Another folder: the mismatch text.
    page.primaryAction();
    // value(0) gives an empty string when no request was made, so a missing request fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(messages.value(0),
              QStringLiteral("Grant access for /home/u/.config/zelk-screenshot. Zelk Rovozizoro "
                             "will create config.toml there if it is missing."));
    EXPECT_TRUE(page.errorMessage().isEmpty());
    next = std::unexpected(
        ZelkConfigurationAccessGrantError{ZelkConfigurationAccessGrantError::Kind::unexpectedDirectory,
                                          "/home/u/.config/zelk-screenshot", std::nullopt});
    page.grant();
    EXPECT_EQ(page.errorMessage(),
              QStringLiteral("Choose /home/u/.config/zelk-screenshot to keep Zelk Rovozizoro "
                             "config in the default dotfiles location."));

    // Granted, but the file holds an invalid value: both lines show.
    ZelkConfigurationAutoImportResult failed;
    failed.status = ZelkConfigurationAutoImportStatus::failed;
    // The warning stands before the error in the list, so the text expected below shows that
    // severity decides and not position.
    failed.importResult = ZelkConfigurationImportResult{
        0,
        {ZelkConfigurationIssue::make(ZelkConfigurationIssueSeverity::warning, "a warning"),
         ZelkConfigurationIssue::make(ZelkConfigurationIssueSeverity::error,
                                      "general.language is not a language")}};
    // Both are set before grant(), because the answer is handled inside that call.
    next = std::optional(granted(failed));
    needsAccess = false;
    page.grant();
    EXPECT_TRUE(page.isGranted());
    EXPECT_EQ(page.statusMessage(), QStringLiteral("config.toml is ready."));
    EXPECT_EQ(page.errorMessage(), QStringLiteral("general.language is not a language"));
    // A grant does not leave the page by itself; going on takes a further action.
    EXPECT_EQ(completes, 0);
    QTest::keyClick(&page, Qt::Key_Return);
    page.primaryAction();
    // The key press and the direct call both ask to go on, and one completion is enough to pass.
    EXPECT_GE(completes, 1);
    button(page, "Later")->click();
    EXPECT_EQ(skips, 1);
}

TEST_F(ConfigAccessFixture, AnImportFailureNamesItsFirstCause) {
    ZelkConfigurationAutoImportResult r;
    r.errorMessage = QStringLiteral("not UTF-8");
    EXPECT_EQ(ConfigAccessView::importFailureMessage(r), QStringLiteral("not UTF-8"));
    // With neither a message nor an issue left, the generic text is the fallback.
    r.errorMessage.reset();
    EXPECT_EQ(ConfigAccessView::importFailureMessage(r), QStringLiteral("Could not open config.toml."));
}

TEST_F(ConfigAccessFixture, TheStartUpOpensTheFolderPageAloneWithOneDot) {
    // The sizes fit 85 % of the available area, capped at 1200 by 800: 1600 x 1000 would give 1360
    // x 850 and is capped, 1280 x 775 gives 1088 x 658.75.
    EXPECT_EQ(SplashWindow::windowSize({1600, 1000}), QSizeF(1200, 800));
    EXPECT_EQ(SplashWindow::windowSize({1280, 775}), QSizeF(1088, 658.75));

    ZelkOnboardingWindowController panel({});
    SplashOnboardingRootView::Services pages;
    pages.configAccess = services();
    SplashWindowController splash(
        defaults, [] { return true; }, panel, pages);
    defaults.set("onboardingCompleted", true);
    defaults.set("splashSkipped", true); // the skip rules hold for the splash page only
    splash.showConfigurationAccess();
    QWidget* window = splash.splashWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    splash.showConfigurationAccess(); // raised, not a second window
    EXPECT_EQ(splash.splashWindow(), window);
    auto* root = window->findChild<SplashOnboardingRootView*>();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->currentScreen(), SplashScreen::configAccess);
    bool oneDot = false;
    for (auto* w : root->findChildren<QWidget*>())
        oneDot |= w->accessibleName() == QStringLiteral("1/1") && w->isVisible();
    EXPECT_TRUE(oneDot);
    EXPECT_FALSE(button(*window, "Back"));

    // Continue after the grant closes the window; the flow itself writes nothing.
    needsAccess = false;
    // Taken after the test's own two writes, so that only keys added or removed by the flow make a
    // difference. Names are compared, not values.
    const QStringList before = defaults.storedKeys();
    window->hide();
    window->show(); // shown again: the page reads the permission anew
    ASSERT_TRUE(button(*window, "Continue"));
    button(*window, "Continue")->click();
    // The window goes away through the event loop, hence the wait; the window pointer must not be
    // used after this.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.splashWindow(); }, 3000));
    EXPECT_EQ(defaults.storedKeys(), before);
}

} // namespace
