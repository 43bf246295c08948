/*
 * Checks the page order of the paged onboarding, its dots, and the reset of stored progress. The
 * graph tests call pure lookups with a page and a flag or a step list, so they need no window. The
 * reset test works on a defaults file in a temporary home and sets each flag before it clears
 * them.
 */
#include "Features/Splash/OnboardingPageGraph.h"
#include "Features/Splash/OnboardingFlowView.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace {

using S = SplashScreen;

TEST(OnboardingPageGraph, BackAndForwardAreFixedPerPage) {
    const struct {
        S from;
        std::optional<S> back;
        std::optional<S> forward;
    } full[] = {
        {S::splash, std::nullopt, S::language},          {S::language, S::splash, S::permissions},
        {S::permissions, S::language, S::configAccess},  {S::configAccess, S::permissions, S::shortcuts},
        {S::shortcuts, S::configAccess, S::diagnostics}, {S::diagnostics, S::shortcuts, S::completion},
        {S::completion, S::diagnostics, std::nullopt},
    };
    // Each row is also sent through its raw name and back, so a page whose name does not parse
    // fails here too.
    for (const auto& c : full) {
        EXPECT_EQ(OnboardingPageGraph::back(c.from, true), c.back) << toRaw(c.from).toStdString();
        EXPECT_EQ(OnboardingPageGraph::forward(c.from, true), c.forward) << toRaw(c.from).toStdString();
        EXPECT_EQ(splashScreenFromRaw(toRaw(c.from)), c.from);
    }
    // The single-page flow of the start-up: no way back, and continuing ends it.
    EXPECT_FALSE(OnboardingPageGraph::back(S::configAccess, false));
    EXPECT_FALSE(OnboardingPageGraph::forward(S::configAccess, false));
    EXPECT_FALSE(OnboardingPageGraph::forward(S::splash, false));
    // The flag does not cut every link: language keeps its way back to the splash even when it is
    // false.
    EXPECT_EQ(OnboardingPageGraph::back(S::language, false), S::splash);
}

TEST(OnboardingPageGraph, DotsCountTheStepsAndLeaveTheSplashOut) {
    using D = OnboardingPageGraph::PageDots;
    EXPECT_EQ(defaultOnboardingSteps().size(), 6);
    EXPECT_EQ(OnboardingPageGraph::dots(S::splash, defaultOnboardingSteps()), D{});
    // The pair is the number of dots and the zero-based current one, so the last of six steps is
    // 5.
    EXPECT_EQ(OnboardingPageGraph::dots(S::language, defaultOnboardingSteps()), (D{6, 0}));
    EXPECT_EQ(OnboardingPageGraph::dots(S::completion, defaultOnboardingSteps()), (D{6, 5}));
    EXPECT_EQ(OnboardingPageGraph::dots(S::configAccess, {S::configAccess}), (D{1, 0}));
}

TEST(OnboardingFlowView, ResetClearsCompletionAndBothSplashFlags) {
    TempHome home;
    UserDefaults defaults(home.filePath("defaults.json"));
    EXPECT_FALSE(OnboardingFlowView::hasCompletedOnboarding(defaults));
    defaults.set("onboardingCompleted", true);
    defaults.set("splashSkipped", true);
    defaults.set("splash.skipOnceAfterOnboardingRelaunch", true);
    EXPECT_TRUE(OnboardingFlowView::hasCompletedOnboarding(defaults));
    OnboardingFlowView::resetOnboarding(defaults);
    EXPECT_FALSE(OnboardingFlowView::hasCompletedOnboarding(defaults));
    // The two flags end differently: this one must be stored as false, since a missing value would
    // not equal false, while the skip-once key must be gone altogether.
    EXPECT_EQ(defaults.optionalBool("splashSkipped"), false);
    EXPECT_FALSE(defaults.hasStoredValue("splash.skipOnceAfterOnboardingRelaunch"));
}

} // namespace
