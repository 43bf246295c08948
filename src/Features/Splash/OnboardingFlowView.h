#pragma once

class UserDefaults;

// The onboarding flags the start-up and the general settings read and reset.
namespace OnboardingFlowView {
bool hasCompletedOnboarding(const UserDefaults& defaults);
// Onboarding not completed and the splash shown again.
void resetOnboarding(UserDefaults& defaults);
} // namespace OnboardingFlowView
