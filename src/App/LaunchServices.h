#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// What the storage migration reports when it ran.
struct SandboxMigrationOutcome {
    bool performed = false;
    int appSupportCopied = 0;
    int appSupportSkipped = 0;
    int appSupportErrorSkipped = 0;
    int preferencesImported = 0;
    int preferencesSkipped = 0;
    int logsCopied = 0;
};

// The services the launch gates consult. Errors are their localized descriptions.
class LaunchServices {
public:
    virtual ~LaunchServices() = default;

    // The migration from the earlier storage layout; no outcome when it had nothing to do.
    virtual std::expected<std::optional<SandboxMigrationOutcome>, QString> runStorageMigration() = 0;
    virtual std::expected<void, QString> skipStorageMigration() = 0;

    virtual std::expected<void, QString> prepareDatabase() = 0;
    virtual std::expected<void, QString> attemptDatabaseRepair() = 0;
    // Moves the database files aside; the recovery folder, or none when there were no files.
    virtual std::expected<std::optional<QString>, QString> resetDatabaseFiles() = 0;
    virtual std::expected<void, QString> retryDatabaseInitialization() = 0;
    virtual QString databasePath() const = 0;
    // The last database failure came from a missing SQLite module, not from the files: repair and
    // reset cannot help, and the files are left alone.
    virtual bool databaseModuleUnavailable() const { return false; }

    virtual void cleanupOrphanedTemporaryCaptures() = 0;
};

// The four launch dialogs: modal, critical, without a loop of their own. Answers the index of the
// chosen button, or -1 when the dialog was ended another way.
class LaunchDialogs {
public:
    virtual ~LaunchDialogs() = default;
    virtual QCoro::Task<int> runCritical(QString message, QString informative, QStringList buttons,
                                         bool activateFirst) = 0;
};

// Until the storage migration and the database exist in this build, their gates pass.
class PassingLaunchServices : public LaunchServices {
public:
    std::expected<std::optional<SandboxMigrationOutcome>, QString> runStorageMigration() override {
        return std::optional<SandboxMigrationOutcome>{};
    }
    std::expected<void, QString> skipStorageMigration() override { return {}; }
    std::expected<void, QString> prepareDatabase() override { return {}; }
    std::expected<void, QString> attemptDatabaseRepair() override { return {}; }
    std::expected<std::optional<QString>, QString> resetDatabaseFiles() override {
        return std::optional<QString>{};
    }
    std::expected<void, QString> retryDatabaseInitialization() override { return {}; }
    QString databasePath() const override { return {}; }
    void cleanupOrphanedTemporaryCaptures() override {}
};

class MessageBoxLaunchDialogs : public LaunchDialogs {
public:
    QCoro::Task<int> runCritical(QString message, QString informative, QStringList buttons,
                                 bool activateFirst) override;
};
