#pragma once

#include "ConfigurationBackupBackend.h"

#include "Services/Diagnostics/AppToastManager.h"
#include "Shared/Components/StatusBadge.h"

#include <QWidget>
#include <functional>

class FileManager;
class QAbstractButton;
class QPushButton;
class QSpinBox;
class SettingRow;
class UserDefaults;

// The Advanced pane: the configuration file's Backup section (import, export, restore, the sync
// status and opening config.toml), the URL-scheme switch and the diagnostic logs (logging,
// retention with an immediate clean-up, the folder's size and an Open Folder button).
class AdvancedSettingsView : public QWidget {
    Q_OBJECT
public:
    using SyncStatus = ConfigurationBackupBackend::SyncStatus;
    // The answers to "Sync config.toml?".
    enum class SyncChoice { cancel, openExisting, syncAndOpen };

    struct Dependencies {
        UserDefaults* defaults = nullptr;
        QString logDirectory;
        // Starts the log clean-up in the background and returns at once.
        std::function<void()> performLogCleanup;
        FileManager* fileManager = nullptr;
        // Shows a transient notice at the bottom centre for `seconds`.
        std::function<void(const QString& message, AppToastStyle style, double seconds)> presentNotice;

        // The configuration file; without it the Backup section is left out.
        ConfigurationBackupBackend* configuration = nullptr;
        // The questions and panels of the Backup section, each answering through its callback
        // (never on a pane gone meanwhile); each defaults to Qt's own dialogs.
        using ChosenFile = std::function<void(std::optional<QUrl>)>;
        std::function<void(ChosenFile chosen)> chooseImportFile;
        std::function<void(const QUrl& directory, ChosenFile chosen)> chooseExportFile;
        std::function<void(const QString& changes, std::function<void(bool)> agreed)> confirmImport;
        std::function<void(std::function<void(bool)> confirmed)> confirmRestore;
        std::function<void(std::function<void(SyncChoice)> chosen)> askSyncConfirmation;
        // Opens a file in its default application; the error's text on failure.
        std::function<ConfigurationBackupBackend::Result<void>(const QUrl& file)> openFile;
    };
    static Dependencies standard();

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

    // Backup section.
    void importConfig();
    void importFile(const QUrl& file);
    void replaceConfig(const QUrl& file);
    void exportConfig();
    void exportFile(const QUrl& file);
    void requestRestoreDefaults();
    void restoreDefaults();
    void refreshConfigAccessState();
    void grantConfigAccess(bool openAfterGrant);
    bool backupActionsAreAvailable(bool showNotice);
    static QString noticeSummary(const ZelkConfigurationImportResult& result, const QString& successMessage);
    static AppToastStyle noticeStyle(const QList<ZelkConfigurationIssue>& issues);
    static QList<ZelkConfigurationIssue> issues(const ConfigurationBackupBackend::GrantOutcome& outcome);
    void showImportNotice(const ZelkConfigurationImportResult& result);
    void showRestoreNotice(const ZelkConfigurationImportResult& result);
    void showGrantNotice(const ConfigurationBackupBackend::GrantOutcome& outcome);

    // Sync status and opening.
    void syncConfigNow();
    void openConfigFile();
    void openConfigFile(const QUrl& file);
    void syncPendingConfigAndOpen();
    void openPendingConfigWithoutSync();
    SyncStatus effectiveConfigSyncStatus() const;
    bool isConfigSyncing() const { return effectiveConfigSyncStatus().kind == SyncStatus::Kind::syncing; }
    static QString configSyncStatusDescription(const SyncStatus& status);
    static StatusBadge::Configuration configSyncBadgeConfiguration(const SyncStatus& status);
    static QString configSyncTimeText(const QDateTime& date);
    std::optional<QUrl> pendingConfigSyncURL() const { return m_pendingConfigSyncURL; }

    bool needsConfigAccess() const { return m_needsConfigAccess; }
    SettingRow* syncStatusRow() const { return m_syncStatusRow; }
    StatusBadge* syncBadge() const { return m_syncBadge; }
    QPushButton* syncNowButton() const { return m_syncNow; }
    QWidget* accessWarningRow() const { return m_accessWarning; }
    const QList<QPushButton*>& backupButtons() const { return m_backupButtons; }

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
    void buildBackupSection(QWidget* section);
    void installDefaultDialogs();
    void updateBackupControls();
    void presentSyncConfirmation(const ZelkConfigurationSyncResult& result);
    void answerSyncConfirmation(SyncChoice choice);

    Dependencies m_deps;
    QAbstractButton* m_urlScheme = nullptr;
    QAbstractButton* m_diagnostics = nullptr;
    QSpinBox* m_retention = nullptr;
    SettingRow* m_retentionRow = nullptr;
    SettingRow* m_logFilesRow = nullptr;
    quint64 m_measurement = 0;

    bool m_needsConfigAccess = false;
    std::optional<QUrl> m_pendingConfigSyncURL;
    std::optional<QString> m_pendingConfigSyncSignature;
    QWidget* m_accessWarning = nullptr;
    QList<QPushButton*> m_backupButtons; // import, export, restore, sync now, open
    SettingRow* m_syncStatusRow = nullptr;
    StatusBadge* m_syncBadge = nullptr;
    QPushButton* m_syncNow = nullptr;
};
