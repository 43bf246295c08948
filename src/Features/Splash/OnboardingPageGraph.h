#pragma once

#include "SplashScreen.h"

#include <optional>

// Where back and forward lead from each page. `needsOnboarding` false is the single-page flow the
// start-up opens: its page has no way back and continuing ends the flow.
namespace OnboardingPageGraph {

// None: the page offers no back button.
std::optional<SplashScreen> back(SplashScreen from, bool needsOnboarding);
// None: continuing ends the flow.
std::optional<SplashScreen> forward(SplashScreen from, bool needsOnboarding);

// The page dots: one per step, the filled one at `filledIndex`; no dots off the steps.
struct PageDots {
    int count = 0;
    int filledIndex = 0;
    bool operator==(const PageDots&) const = default;
};
PageDots dots(SplashScreen current, const QList<SplashScreen>& steps);

} // namespace OnboardingPageGraph
