#pragma once

#include "Platform/Appearance/ColorScheme.h"
#include "Services/Configuration/ZelkConfigurationAccessGranting.h"

#include <QWidget>

#include <functional>

class OnboardingLocalizationController;
class PermissionRow;
class QAbstractButton;
class QLabel;
class QPushButton;

// The configuration-folder page: grants access to ~/.config/zelk-screenshot once, shows the
// outcome, and goes on or postpones.
class ConfigAccessView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        OnboardingLocalizationController* localization = nullptr;
        ColorScheme scheme = ColorScheme::light;
        std::function<bool()> needsUserSelectedConfigAccess;
        QString suggestedDirectory;
        // Runs the folder dialog and the grant with the panel's message.
        std::function<std::expected<std::optional<ZelkConfigurationAccessGrantResult>,
                                    ZelkConfigurationAccessGrantError>(const QString& message)>
            grant;
    };

    ConfigAccessView(Dependencies dependencies, std::function<void()> onBack,
                     std::function<void()> onComplete, std::function<void()> onSkip,
                     QWidget* parent = nullptr);

    bool isGranted() const { return m_isGranted; }
    QString statusMessage() const { return m_statusMessage; }
    QString errorMessage() const { return m_errorMessage; }
    void runGrant();
    // The primary button: the grant before access, the page's completion after it.
    void primaryAction();
    // What a failed import says: its own message, its first error issue, or the generic text.
    static QString importFailureMessage(const ZelkConfigurationAutoImportResult& result);

    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* laterButton() const { return m_later; }
    QAbstractButton* backButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    Dependencies m_deps;
    std::function<void()> m_onComplete;
    std::function<void()> m_onSkip;
    bool m_isGranted = false;
    QString m_statusMessage;
    QString m_errorMessage;
    QWidget* m_frame = nullptr;
    QLabel* m_symbol = nullptr;
    PermissionRow* m_row = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_primary = nullptr;
    QPushButton* m_later = nullptr;
};
