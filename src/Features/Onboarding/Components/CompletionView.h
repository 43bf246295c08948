#pragma once

#include <QWidget>
#include <functional>

class OnboardingLocalizationController;

// The last onboarding page: what to do next, and the two ways to finish.
class CompletionView : public QWidget {
public:
    // `captureShortcuts`: the bound capture shortcuts in key names ("Shift Super 3"); cleared ones
    // are left out. `openPreferences` runs before `onComplete` when the user asks for the settings.
    CompletionView(const QStringList& captureShortcuts, const std::function<void()>& onBack,
                   const std::function<void()>& onComplete, const std::function<void()>& openPreferences,
                   const OnboardingLocalizationController& localization, QWidget* parent = nullptr);

    static QString shortcutsHint(const QStringList& captureShortcuts,
                                 const OnboardingLocalizationController& localization);
};
