#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppLanguageManager;
class QComboBox;
class SettingRow;

// The app-language row of the general pane: a picker of "System Default" and the shipped
// languages. A choice that keeps the running language is stored at once; one that changes it
// is confirmed first, then stored and the application relaunched into it.
class PreferencesLanguageSettingRow : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesLanguageSettingRow(AppLanguageManager& manager, QWidget* parent = nullptr);

    // What the picker's selection writes: identifier, empty to follow the system.
    void selectLanguage(const QString& identifier);
    // The action of the confirmation's relaunch button.
    void applyPendingLanguageChange();

    QComboBox* picker() const { return m_picker; }
    SettingRow* row() const { return m_row; }
    bool isRelaunching() const { return m_isRelaunching; }
    std::optional<QString> pendingLanguageIdentifier() const { return m_pendingLanguageIdentifier; }
    // The open confirmation or failure alert, if any.
    QMessageBox* confirmation() const { return m_confirmation; }
    QMessageBox* relaunchError() const { return m_relaunchError; }

private:
    void syncFromManager();
    void showRelaunchConfirmation();
    void relaunchApplication();
    void endRelaunch();
    void presentRelaunchError(const QString& description);

    AppLanguageManager& m_manager;
    SettingRow* m_row;
    QComboBox* m_picker;
    bool m_isRelaunching = false;
    std::optional<QString> m_pendingLanguageIdentifier;
    QPointer<QMessageBox> m_confirmation;
    QPointer<QMessageBox> m_relaunchError;
};
