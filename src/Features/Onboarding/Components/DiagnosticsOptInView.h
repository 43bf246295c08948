#pragma once

#include <QWidget>
#include <functional>

class OnboardingLocalizationController;
class QAbstractButton;
class UserDefaults;

// The diagnostic-log consent page. Its switch writes DiagnosticsSettings::enabled the moment it flips,
// so the logger follows the choice before the flow completes.
class DiagnosticsOptInView : public QWidget {
public:
    DiagnosticsOptInView(UserDefaults& defaults, const std::function<void()>& onBack,
                         const std::function<void()>& onNext,
                         const OnboardingLocalizationController& localization, QWidget* parent = nullptr);

    QAbstractButton* loggingSwitch() const { return m_switch; }

private:
    QAbstractButton* m_switch = nullptr;
};
