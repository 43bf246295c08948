#pragma once

class UserDefaults;

// Builds the onboarding panel, the splash controller and the what's-new manager over the real
// capture manager, shortcuts, language manager and defaults, once per process.
namespace OnboardingWiring {
void install(UserDefaults& defaults);
}
