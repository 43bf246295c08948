#pragma once

#include <QWidget>
#include <functional>

class AppLanguageManager;
class AppearanceModePicker;
class NotificationCenter;
class QAbstractButton;
class QLabel;
class QPushButton;
class SandboxFileAccessManager;
class SettingRow;
class SoftwareUpdater;
class ThemeManager;
class UserDefaults;

// The General pane: launch at login, sounds, the tray icon, language and theme, the save folder,
// the updater's two switches with its last check (or, where the package manager updates the build,
// a line that says so), and Restart Onboarding. Every control writes
// its store at once; there is no apply step.
class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        ThemeManager* theme = nullptr;
        SandboxFileAccessManager* fileAccess = nullptr;
        SoftwareUpdater* updater = nullptr;
        AppLanguageManager* language = nullptr;
        NotificationCenter* notifications = nullptr;
        // Shows or removes the tray icon (and stores the choice).
        std::function<void(bool)> setMenuBarIconVisible;
        // The login-item registration; without them the launch-at-login row is left out.
        std::function<bool()> isLoginItemEnabled;
        std::function<void(bool)> setLoginItemEnabled;
        // Delay before the onboarding is asked for, in milliseconds.
        int onboardingDelayMs = 300;
    };
    // The application's stores and services.
    static Dependencies standard();

    static inline const QString showOnboardingNotification = QStringLiteral("showOnboarding");

    explicit GeneralSettingsView(Dependencies deps, QWidget* parent = nullptr);

    // The save-location row's description, worked out from the stored folder.
    QString exportLocationDisplay() const;
    void chooseExportLocation();
    void restartOnboarding();

    QAbstractButton* startAtLoginToggle() const { return m_startAtLogin; }
    QAbstractButton* playSoundsToggle() const { return m_playSounds; }
    QAbstractButton* menuBarIconToggle() const { return m_menuBarIcon; }
    // The updater's rows, null where the build does not update itself.
    QAbstractButton* checkAutomaticallyToggle() const { return m_checkAutomatically; }
    QAbstractButton* downloadAutomaticallyToggle() const { return m_downloadAutomatically; }
    AppearanceModePicker* appearancePicker() const { return m_appearance; }
    SettingRow* saveLocationRow() const { return m_saveLocationRow; }
    QLabel* lastCheckedLabel() const { return m_lastChecked; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the pane reads afresh each time it comes on screen.
    void refreshOnAppear();
    void refreshUpdater();
    // The switches and the last check of an updater that updates this build itself.
    void addUpdaterRows(QWidget* updates);
    void initializeExportLocation();

    Dependencies m_deps;
    QAbstractButton* m_startAtLogin = nullptr;
    QAbstractButton* m_playSounds = nullptr;
    QAbstractButton* m_menuBarIcon = nullptr;
    QAbstractButton* m_checkAutomatically = nullptr;
    QAbstractButton* m_downloadAutomatically = nullptr;
    AppearanceModePicker* m_appearance = nullptr;
    SettingRow* m_saveLocationRow = nullptr;
    QLabel* m_lastChecked = nullptr;
};
