#pragma once

// Builds the first-run panel's controller, the splash controller and the what's-new manager over
// the application's capture manager, shortcuts, language manager and theme, once.
namespace OnboardingWiring {

void install();
// The splash controller's decision on a permission state read just now, not one published
// before the capture manager had checked.
void showSplash(bool forceOnboarding);

} // namespace OnboardingWiring
