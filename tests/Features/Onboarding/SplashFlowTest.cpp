/*
 * Tests the paged splash flow without real input from the display server: first its page links,
 * dots and window size, then the configuration folder page alone, inside the flow and opened by
 * the window controller. A shared fixture supplies defaults, languages and a scripted answer to
 * the folder request. Tests set that answer, trigger the page's action and read the page's
 * messages and counters.
 */
#include "Features/Onboarding/Components/ConfigAccessView.h"
#include "Features/Onboarding/Components/PermissionRow.h"
#include "Features/Onboarding/Managers/OnboardingLocalizationController.h"
#include "Features/Splash/SplashOnboardingRootView.h"
#include "Features/Splash/SplashScreen.h"
#include "Features/Splash/SplashWindow.h"
#include "Features/Splash/SplashWindowController.h"

#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"
#include "support/ViewRendering.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using S = SplashScreen;

TEST(SplashFlow, ThePageGraphAndItsDots) {
    struct Link {
        S from;
        bool needsOnboarding;
        SplashPageLinks expected;
    };
    // Each expected pair is the way back, then the way forward. The flag matters for the splash
    // and configAccess rows: without onboarding the splash leads nowhere and configAccess stands
    // alone, while language keeps both links.
    const Link links[] = {
        {S::splash, true, {std::nullopt, S::language}},
        {S::splash, false, {std::nullopt, std::nullopt}},
        {S::language, false, {S::splash, S::permissions}},
        {S::permissions, true, {S::language, S::configAccess}},
        {S::configAccess, true, {S::permissions, S::shortcuts}},
        {S::configAccess, false, {std::nullopt, std::nullopt}},
        {S::shortcuts, true, {S::configAccess, S::diagnostics}},
        {S::diagnostics, true, {S::shortcuts, S::completion}},
        {S::completion, true, {S::diagnostics, std::nullopt}},
    };
    for (const Link& l : links)
        EXPECT_EQ(splashPageLinks(l.from, l.needsOnboarding), l.expected) << toRaw(l.from).toStdString();

    EXPECT_EQ(defaultOnboardingSteps().size(), 6);
    // The splash is not one of the steps, so it has no dots at all, which differs from dots with a
    // first position of 0.
    EXPECT_FALSE(splashPageDots(defaultOnboardingSteps(), S::splash));
    EXPECT_EQ(splashPageDots(defaultOnboardingSteps(), S::language), (SplashPageDots{6, 0}));
    EXPECT_EQ(splashPageDots(defaultOnboardingSteps(), S::completion), (SplashPageDots{6, 5}));
    // The position is looked up in the list passed in: configAccess is first of one here, though
    // it is third of the six default steps.
    EXPECT_EQ(splashPageDots({S::configAccess}, S::configAccess), (SplashPageDots{1, 0}));
    EXPECT_EQ(toRaw(S::configAccess), "configAccess");
}

// The window takes 85% of each side, up to 1200 by 800. A 1600 by 1000 screen would give 1360 by
// 850 and is capped; 1280 by 775 gives 1088 by 658.75, and the fraction is kept.
TEST(SplashFlow, TheWindowTakesMostOfTheScreenWithinItsBounds) {
    EXPECT_EQ(SplashWindow::windowSize({1600, 1000}), QSizeF(1200, 800));
    EXPECT_EQ(SplashWindow::windowSize({1280, 775}), QSizeF(1088, 658.75));
}

// State for the configuration page. The members are built in order, each from the ones above it.
// configAccess() hands out callbacks that hold the fixture's address, so changes to needsAccess or
// grantAnswer show in a page that already exists, and the fixture has to outlive that page.
struct FlowFixture {
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    AppLanguageManager languages{defaults, {"en", "fr"}, {"en-US"}};
    OnboardingLocalizationController localization{languages};
    bool needsAccess = true;
    int grants = 0;
    std::function<
        std::expected<std::optional<ZelkConfigurationAccessGrantResult>, ZelkConfigurationAccessGrantError>()>
        grantAnswer;
    QString panelMessage;

    ConfigAccessView::Dependencies configAccess() {
        ConfigAccessView::Dependencies d;
        d.localization = &localization;
        d.needsUserSelectedConfigAccess = [this] { return needsAccess; };
        d.suggestedDirectory = "/home/u/.config/zelk-screenshot";
        d.grant =
            [this](const QString& message) -> std::expected<std::optional<ZelkConfigurationAccessGrantResult>,
                                                            ZelkConfigurationAccessGrantError> {
            ++grants;
            panelMessage = message;
            // With no scripted answer the result is an empty optional, which stands for a
            // cancelled panel: neither an error nor a grant. The check is needed, since calling an
            // empty std::function throws.
            return grantAnswer ? grantAnswer() : std::optional<ZelkConfigurationAccessGrantResult>();
        };
        return d;
    }
};

// Builds the answer of a grant that went through, with the import's own outcome inside. A failed
// status here means that the folder was granted but the file could not be taken over.
ZelkConfigurationAccessGrantResult importResult(ZelkConfigurationAutoImportStatus status,
                                                std::optional<QString> error = {},
                                                QList<ZelkConfigurationIssue> issues = {}) {
    ZelkConfigurationAccessGrantResult r;
    r.autoImportResult.status = status;
    r.autoImportResult.errorMessage = error;
    // With no issues the import result stays unset, so a test can tell an import that never got
    // that far from one that found faults.
    if (!issues.isEmpty())
        r.autoImportResult.importResult = ZelkConfigurationImportResult{0, issues};
    return r;
}

// Takes one page through a cancelled panel, a wrong folder and a grant with a bad file. The
// primary button asks for access until the page is granted and then completes, so the same button
// is Grant Access first and Continue later.
TEST(ConfigAccessPage, GrantsAndReportsTheOutcome) {
    FlowFixture f;
    int completes = 0, skips = 0;
    // The empty second argument is the way back; without a callback the page makes no back button.
    ConfigAccessView page(
        f.configAccess(), {}, [&] { ++completes; }, [&] { ++skips; });
    page.show();
    EXPECT_FALSE(page.isGranted());
    EXPECT_FALSE(page.backButton()); // shown alone: no way back
    EXPECT_EQ(page.primaryButton()->text(), "Grant Access");

    // A cancelled panel changes nothing.
    page.primaryAction();
    EXPECT_EQ(f.grants, 1);
    EXPECT_TRUE(page.statusMessage().isEmpty());
    EXPECT_TRUE(f.panelMessage.contains("/home/u/.config/zelk-screenshot"));

    // Another folder: the mismatch text with the suggested path.
    f.grantAnswer = [] {
        return std::unexpected(
            ZelkConfigurationAccessGrantError{ZelkConfigurationAccessGrantError::Kind::unexpectedDirectory,
                                              "/home/u/.config/zelk-screenshot", std::nullopt});
    };
    page.runGrant();
    EXPECT_TRUE(page.errorMessage().contains("/home/u/.config/zelk-screenshot"))
        << page.errorMessage().toStdString();

    // Granted, but the file holds an invalid value: both lines.
    f.needsAccess = false;
    f.grantAnswer = [] {
        return std::optional(importResult(
            ZelkConfigurationAutoImportStatus::failed, std::nullopt,
            {ZelkConfigurationIssue::make(ZelkConfigurationIssueSeverity::warning, "just a warning"),
             ZelkConfigurationIssue::make(ZelkConfigurationIssueSeverity::error,
                                          "diagnostics.retention_days must be in 1...30")}));
    };
    page.runGrant();
    EXPECT_TRUE(page.isGranted());
    EXPECT_EQ(page.statusMessage(), "config.toml is ready.");
    EXPECT_EQ(page.errorMessage(), "diagnostics.retention_days must be in 1...30");
    EXPECT_EQ(page.primaryButton()->text(), "Continue");
    // The Return key is handled as a shortcut of the active window, so the page must be active
    // before the key is sent.
    QApplication::setActiveWindow(&page);
    QTest::keyClick(&page, Qt::Key_Return);
    EXPECT_EQ(completes, 1);
    page.laterButton()->click();
    EXPECT_EQ(skips, 1);

    // A message from the import is shown as it is. With neither a message nor an issue, a general
    // text takes its place, so a failure is never blank.
    EXPECT_EQ(ConfigAccessView::importFailureMessage(
                  importResult(ZelkConfigurationAutoImportStatus::failed, "not UTF-8").autoImportResult),
              "not UTF-8");
    EXPECT_EQ(ConfigAccessView::importFailureMessage(
                  importResult(ZelkConfigurationAutoImportStatus::failed).autoImportResult),
              "Could not open config.toml.");
}

TEST(ConfigAccessPage, OutsideASandboxItOpensGranted) {
    FlowFixture f;
    f.needsAccess = false;
    int completes = 0;
    // A callback that does nothing is still a callback, so the back button appears here, unlike in
    // the test above.
    ConfigAccessView page(
        f.configAccess(), [] {}, [&] { ++completes; }, [] {});
    EXPECT_TRUE(page.isGranted());
    EXPECT_TRUE(page.backButton());
    page.primaryButton()->click();
    EXPECT_EQ(completes, 1);
    // Continue must not open the folder panel when access was never needed.
    EXPECT_EQ(f.grants, 0);
}

TEST(SplashFlow, TheConfigurationFolderPageAloneEndsTheFlowOnce) {
    FlowFixture f;
    f.needsAccess = false;
    SplashOnboardingRootView::Dependencies d;
    d.localization = &f.localization;
    d.configAccess = f.configAccess();
    int dismissals = 0;
    // Without onboarding, starting at configAccess and with that page as the only step, the page
    // is both first and last: one dot, no way back, and continuing ends the flow.
    SplashOnboardingRootView root(d, false, S::configAccess, QList<S>{S::configAccess},
                                  [&] { ++dismissals; });
    root.resize(900, 600);
    root.show();
    EXPECT_EQ(root.pageDots(), (SplashPageDots{1, 0}));
    auto* page = qobject_cast<ConfigAccessView*>(root.currentPage());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->backButton());
    page->primaryButton()->click();
    // A second press while the flow is ending. It must not dismiss again.
    page->primaryButton()->click();
    // Runs the event loop long enough for a delayed dismissal, and for a wrong second one, to
    // arrive before the count is read.
    QTest::qWait(500);
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(f.defaults.hasStoredValue("onboardingCompleted")); // the flow itself writes nothing
    ViewRendering::saveArtifact(ViewRendering::grab(root), "splash-config-access");
}

TEST(SplashWindowController, OpensTheConfigurationFolderPageOnceAndRaisesIt) {
    FlowFixture f;
    // Both flags that could keep the splash away are set, to show that this entry ignores them.
    f.defaults.set("splashSkipped", true);
    f.defaults.set("onboardingCompleted", true);
    SplashWindowController::Dependencies d;
    d.defaults = &f.defaults;
    // Called when the controller builds a flow, so the dependencies are made then and not when the
    // controller is.
    d.flowDependencies = [&] {
        SplashOnboardingRootView::Dependencies flow;
        flow.localization = &f.localization;
        flow.configAccess = f.configAccess();
        return flow;
    };
    SplashWindowController splash(d);
    splash.showConfigurationAccess(); // the skip rules are for the splash page only
    QWidget* window = static_cast<QWidget*>(splash.splashWindow());
    ASSERT_TRUE(window);
    // A second call has to find the open window and keep it, not build another with a fresh page.
    splash.showConfigurationAccess();
    EXPECT_EQ(static_cast<QWidget*>(splash.splashWindow()), window);
    EXPECT_EQ(splash.rootView()->currentScreen(), S::configAccess);
    window->close(); // the title bar's close: nothing recorded
    EXPECT_FALSE(splash.splashWindow());
    EXPECT_TRUE(f.defaults.boolValue("onboardingCompleted"));
}

} // namespace
