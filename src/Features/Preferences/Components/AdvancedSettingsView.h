#pragma once

#include "Services/Diagnostics/AppToastManager.h"

#include <QWidget>
#include <functional>

class FileManager;
class QAbstractButton;
class QSpinBox;
class SettingRow;
class UserDefaults;

// The Advanced pane: the URL-scheme switch and the diagnostic logs (logging, retention with an
// immediate clean-up, the folder's size and an Open Folder button).
class AdvancedSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        UserDefaults* defaults = nullptr;
        QString logDirectory;
        // Starts the log clean-up in the background and returns at once.
        std::function<void()> performLogCleanup;
        FileManager* fileManager = nullptr;
        // Shows a transient notice at the bottom centre for `seconds`.
        std::function<void(const QString& message, AppToastStyle style, double seconds)> presentNotice;
    };
    static Dependencies standard();

    static inline const QString diagnosticsEnabledKey = QStringLiteral("diagnostics.enabled");
    static inline const QString retentionDaysKey = QStringLiteral("diagnostics.retentionDays");
    static inline const QString urlSchemeEnabledKey = QStringLiteral("urlSchemeEnabled");
    static constexpr int defaultRetentionDays = 3;

    explicit AdvancedSettingsView(Dependencies deps, QWidget* parent = nullptr);

    // The size text of the log folder: "No logs" when it is missing, unreadable or empty.
    // Reads the disk: call it off the main thread.
    static QString measureLogFolder(const QString& directory);
    // Measures the folder on a worker; the text arrives while the pane still exists.
    void updateLogSize();
    void revealLogFolder();
    // One notice: the text, or `fallback` (else "Done.") when it is blank; 2.4 s for success,
    // 4.0 s otherwise.
    void showNotice(const QString& text, const std::optional<QString>& fallback, AppToastStyle style);

    QAbstractButton* urlSchemeToggle() const { return m_urlScheme; }
    QAbstractButton* diagnosticsToggle() const { return m_diagnostics; }
    QSpinBox* retentionStepper() const { return m_retention; }
    SettingRow* retentionRow() const { return m_retentionRow; }
    SettingRow* logFilesRow() const { return m_logFilesRow; }

Q_SIGNALS:
    // The size text of the log-files row changed.
    void logSizeTextChanged(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void retentionChanged();

    Dependencies m_deps;
    QAbstractButton* m_urlScheme = nullptr;
    QAbstractButton* m_diagnostics = nullptr;
    QSpinBox* m_retention = nullptr;
    SettingRow* m_retentionRow = nullptr;
    SettingRow* m_logFilesRow = nullptr;
    quint64 m_measurement = 0;
};
