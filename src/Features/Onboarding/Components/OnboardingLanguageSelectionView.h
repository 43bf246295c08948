#pragma once

#include <QWidget>
#include <functional>

class OnboardingLocalizationController;
class QAbstractButton;

// The language page: Auto or one shipped language, previewed at once through the controller and
// stored only when the onboarding completes.
class OnboardingLanguageSelectionView : public QWidget {
public:
    OnboardingLanguageSelectionView(const std::function<void()>& onBack,
                                    const std::function<void()>& onContinue,
                                    OnboardingLocalizationController& localization,
                                    QWidget* parent = nullptr);

    // "Follow the system. Currently Deutsch.", the name in its own language.
    static QString autoDescription(const OnboardingLocalizationController& localization);
    static QString continueTitle(const OnboardingLocalizationController& localization);
    // The row of a language ("" for Auto).
    QAbstractButton* row(const QString& identifier) const;
};
