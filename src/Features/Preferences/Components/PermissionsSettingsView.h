#pragma once

#include "Platform/Permissions/PermissionStatus.h"
#include "Services/Capture/CaptureTypes.h"

#include <QColor>
#include <QCoroTask>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class SandboxFileAccessManager;
class SettingRow;
class StatusBadge;

// The Permissions pane: what the capture features can use on this desktop (screen capture, the
// save folder, the microphone, accessibility), read afresh when the pane shows, when the user
// comes back to the application, and on Refresh Status. It asks for nothing.
class PermissionsSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        PermissionStatus* permissions = nullptr;
        SandboxFileAccessManager* fileAccess = nullptr;
        std::function<ScreenRecordingPermissionStatus()> screenRecordingStatus;
        // Refreshes the identity record and re-checks screen capture.
        std::function<QCoro::Task<void>()> checkScreenRecording;
        // The identity issues' descriptions, in order; empty while healthy.
        std::function<QStringList()> identityIssues;
        std::function<void(const QString& folder)> revealFolder;
    };
    static Dependencies standard();

    enum class Row { screenRecording, saveFolder, microphone, accessibility };
    struct RowState {
        QString status;
        QString symbol;
        QColor tint;
        QString description;
        bool operator==(const RowState&) const = default;
    };
    static RowState screenRecordingState(const ScreenRecordingPermissionStatus& status);
    static RowState microphoneState(PermissionStatus::Microphone microphone);
    static RowState grantedState(bool granted, const QString& description);
    // The screen and the accessibility bus are offered by the desktop, not granted to us.
    static RowState availableState(bool available, const QString& description);

    explicit PermissionsSettingsView(Dependencies deps, QWidget* parent = nullptr);

    void checkAllPermissions();
    bool isChecking() const { return m_checking > 0; }
    SettingRow* row(Row row) const { return m_rows[int(row)]; }
    StatusBadge* statusBadge(Row row) const { return m_badges[int(row)]; }
    QPushButton* openSettingsButton(Row row) const { return m_openButtons[int(row)]; }
    QWidget* identityBlock() const { return m_identity; }
    QPushButton* refreshButton() const { return m_refresh; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<void> checkScreenRecording();
    void showState(Row row, const RowState& state);
    void showScreenRecording();
    void openSettings(Row row);

    Dependencies m_deps;
    SettingRow* m_rows[4] = {};
    StatusBadge* m_badges[4] = {};
    QPushButton* m_openButtons[4] = {};
    QWidget* m_identity = nullptr;
    QLabel* m_identityLines = nullptr;
    QPushButton* m_refresh = nullptr;
    int m_checking = 0;
    bool m_hasAppeared = false;
};
