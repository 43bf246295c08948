#pragma once

#include "Services/Configuration/ZelkConfigurationAccessGranting.h"

#include <QWidget>
#include <functional>

class OnboardingLocalizationController;
class PermissionRow;
class QLabel;
class TolvButton;
class SymbolTile;

// The configuration-folder page: grants access to ~/.config/zelk-screenshot through the folder
// dialog, shows the outcome, and lets the user go on or postpone.
class ConfigAccessView : public QWidget {
public:
    struct Services {
        std::function<bool()> needsUserSelectedConfigAccess;
        std::function<QString()> suggestedDirectoryPath;
        // Opens the dialog with the panel's message; `answered` gets the grant (nothing when
        // cancelled).
        std::function<void(const QString& message,
                           std::function<void(ZelkConfigurationGrantAnswer)> answered)>
            grant;
    };
    static Services productionServices();

    ConfigAccessView(Services services, const std::function<void()>& onBack, std::function<void()> onComplete,
                     const std::function<void()>& onSkip,
                     const OnboardingLocalizationController& localization, QWidget* parent = nullptr);

    bool isGranted() const { return m_isGranted; }
    QString statusMessage() const { return m_statusMessage; }
    QString errorMessage() const { return m_errorMessage; }

    // The line an import that failed shows: its reading error, else its first error issue.
    static QString importFailureMessage(const ZelkConfigurationAutoImportResult& result);

    void grant();
    void granted(const ZelkConfigurationGrantAnswer& result);
    void primaryAction();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    Services m_services;
    std::function<void()> m_onComplete;
    const OnboardingLocalizationController& m_localization;
    bool m_isGranted = false;
    QString m_statusMessage;
    QString m_errorMessage;
    QLabel* m_symbol = nullptr;
    PermissionRow* m_row = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_error = nullptr;
    TolvButton* m_primary = nullptr;
};
