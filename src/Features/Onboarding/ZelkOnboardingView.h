#pragma once

#include "Features/Onboarding/Components/PermissionRowStatus.h"
#include "Platform/Appearance/ColorScheme.h"
#include "Services/Capture/CaptureTypes.h"
#include "Services/Shortcuts/GlobalShortcutKind.h"
#include "Shared/Localization/AppLanguageManager.h"

#include <QCoroTask>
#include <QHash>
#include <QWidget>

#include <expected>
#include <functional>
#include <optional>

class OnboardingLocalizationController;
class OnboardingSurfaceBackground;
class PermissionRow;
class QLabel;
class QPushButton;
class QScrollArea;
class UserDefaults;

// The feature-overview panel's content: the application icon, the welcome, four capability rows
// with the shortcuts bound to them now, the screen-capture permission row and Get Started.
class ZelkOnboardingView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        OnboardingLocalizationController* localization = nullptr;
        ColorScheme scheme = ColorScheme::light;
        std::function<ScreenRecordingPermissionStatus()> permissionStatus;
        std::function<bool()> requiresRelaunchToActivate;
        std::function<QCoro::Task<void>()> checkPermission;
        std::function<QCoro::Task<void>()> requestPermission;
        std::function<std::expected<void, AppRelaunchError>()> relaunch;
        // The key caps of a kind, none when it is disabled or has no binding.
        std::function<std::optional<QStringList>(GlobalShortcutKind)> keyCaps;
    };

    // What the permission row shows for a state of the capture manager, and what its button does.
    enum class PermissionAction { requestPermission, relaunch, nothing, checkPermission };
    struct PermissionPresentation {
        QString description;
        PermissionRowStatus status;
        PermissionAction action = PermissionAction::nothing;
        bool operator==(const PermissionPresentation&) const = default;
    };
    static PermissionPresentation permissionPresentation(const ScreenRecordingPermissionStatus& status,
                                                         bool requiresRelaunch);

    ZelkOnboardingView(Dependencies dependencies, std::function<void()> onDismiss, QWidget* parent = nullptr);

    // Reads the permission state again and redraws the row.
    void refreshPermissionRow();
    void getStarted();
    void handleScreenRecordingAction();
    bool isRelaunching() const { return m_isRelaunching; }

    PermissionRow* permissionRow() const { return m_permissionRow; }
    QPushButton* getStartedButton() const { return m_getStarted; }
    // The key caps shown beside a feature row, by the feature's id ("area"); empty when none.
    QStringList keyCapsOf(const QString& featureId) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildFeatureList(QWidget* parent);
    void relaunch();

    Dependencies m_deps;
    std::function<void()> m_onDismiss;
    OnboardingSurfaceBackground* m_background = nullptr;
    QScrollArea* m_scroll = nullptr;
    PermissionRow* m_permissionRow = nullptr;
    QPushButton* m_getStarted = nullptr;
    QHash<QString, QStringList> m_keyCaps;
    bool m_isRelaunching = false;
    bool m_checkedOnAppearance = false;
};
