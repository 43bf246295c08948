#pragma once

#include "Components/PermissionRowStatus.h"
#include "Services/Capture/CaptureTypes.h"
#include "Services/Shortcuts/GlobalShortcutKind.h"
#include "Shared/Localization/AppLanguageManager.h"

#include <QStringList>
#include <QWidget>
#include <expected>
#include <functional>
#include <optional>

class OnboardingLocalizationController;
class PermissionRow;

// The first-run panel's content: icon, welcome, the four capability rows with their current key
// caps, the screen-recording permission row and "Get Started".
class ZelkOnboardingView : public QWidget {
    Q_OBJECT
public:
    // What the view reads and asks of the rest of the application.
    struct Services {
        std::function<ScreenRecordingPermissionStatus()> permissionStatus;
        std::function<bool()> requiresRelaunchToActivate;
        std::function<void()> checkPermission;
        std::function<void()> requestPermission;
        std::function<std::expected<void, AppRelaunchError>()> relaunch;
        // The key caps of a kind's binding; none when the kind is disabled or has no binding.
        std::function<std::optional<QStringList>(GlobalShortcutKind)> keyCaps;
        std::function<void()> markOnboardingCompleted;
    };

    // What the permission row shows for the capture manager's state, and what its button does.
    enum class PermissionAction { requestPermission, relaunch, none, checkPermission };
    struct ScreenRecordingRow {
        QString description;
        PermissionRowStatus status;
        PermissionAction action = PermissionAction::none;
        bool operator==(const ScreenRecordingRow&) const = default;
    };
    static ScreenRecordingRow screenRecordingRow(const ScreenRecordingPermissionStatus& status,
                                                 bool requiresRelaunchToActivate);

    ZelkOnboardingView(Services services, std::function<void()> onDismiss,
                       OnboardingLocalizationController& localization, QWidget* parent = nullptr);

    // Reads the capture manager's published state again.
    void refreshPermission();
    bool isRelaunching() const { return m_isRelaunching; }

    // "Get Started" and Return.
    void getStarted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void handleScreenRecordingAction();
    void relaunch();
    QWidget* makeFeatureList();

    Services m_services;
    std::function<void()> m_onDismiss;
    OnboardingLocalizationController& m_localization;
    PermissionRow* m_permissionRow = nullptr;
    bool m_isRelaunching = false;
};
