#pragma once

#include "DatabaseInitializationError.h"
#include "DatabaseRecoveryArchive.h"
#include "Platform/Database/DatabaseMigrator.h"
#include "Platform/Database/DatabasePool.h"
#include "Platform/Foundation/FileOperations.h"

#include <QDateTime>
#include <expected>
#include <memory>

// Owns the one database of the application: its file, its migrations, and the launch-time repair
// and reset. The first prepare() opens it; the outcome, success or failure, is kept for the process.
class DatabaseManager {
public:
    using Result = std::expected<std::shared_ptr<DatabaseManager>, DatabaseInitializationError>;

    const std::shared_ptr<DatabasePool>& dbPool() const { return m_dbPool; }
    QString databaseURL() const { return m_databaseURL; }

    static Result prepare();
    static Result shared() { return prepare(); }
    // Forgets a remembered failure and prepares again.
    static Result retryInitialization();
    static std::expected<void, DatabaseInitializationError> attemptRepair();
    // Closes the open database and moves its files into a new recovery folder; does not reopen.
    static std::expected<DatabaseRecoveryArchive, FileOperationError> resetDatabaseFiles();

    // $XDG_DATA_HOME/Zelk Rovozizoro/zurivedizoduvu.db
    static QString defaultDatabaseURL();
    static QString databaseDirectory();
    static const QStringList& databaseFileNames();
    static bool isRunningUnderXCTest();

    // The two migrations, in order.
    static DatabaseMigrator migrator();
    static inline const QString cloudUploadMigration = QStringLiteral("v1_createCloudUploadRecords");
    static inline const QString captureHistoryMigration = QStringLiteral("v2_createCaptureHistoryRecords");

    // Forgets a remembered failure; an open instance stays.
    static void clearCachedFailure();
    // Forgets the instance and the failure, closing the open database (tests use it between cases).
    static void clearCachedState();

    static QString recoveryTimestamp();
    using FileMover = std::function<std::expected<void, FileOperationError>(const QString&, const QString&)>;
    // `move` defaults to FileOperations::moveWithoutReplacing (tests pass one that fails).
    static std::expected<DatabaseRecoveryArchive, FileOperationError>
    archiveDatabaseFiles(const QString& directory, const QStringList& fileNames, const QString& timestamp,
                         const FileMover& move = {});
    static QString uniqueArchiveDirectoryURL(const QString& directory, const QString& timestamp);

    // Opens `databaseURL` (creating its folder) and migrates it.
    static Result open(const QString& databaseURL);

private:
    DatabaseManager(std::shared_ptr<DatabasePool> pool, QString url);

    std::shared_ptr<DatabasePool> m_dbPool;
    QString m_databaseURL;
};
