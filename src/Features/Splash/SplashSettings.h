#pragma once

#include "Platform/Foundation/Setting.h"

// What the start-up remembers of the first-run flow and the splash.
namespace SplashSettings {

inline constexpr Setting<bool> onboardingCompleted{"onboardingCompleted", false};
inline constexpr Setting<bool> splashSkipped{"splashSkipped", false};
// Set by the onboarding's relaunch, so the splash does not greet the user a second time.
inline constexpr Setting<bool> skipOnceAfterOnboardingRelaunch{"splash.skipOnceAfterOnboardingRelaunch",
                                                               false};

} // namespace SplashSettings
