/*
 * Takes DatabaseManager through the life of its files: creation, upgrade of an older database,
 * failed opening, reset and archiving. The manager keeps its instance or its last failure in
 * static state, so what prepare() returns depends on earlier calls until that state is cleared.
 * For this reason the order of prepare(), the clearing calls and the changes on disk is part of
 * each test. sqliteShell() examines the files from a separate process, so those checks do not rely
 * on the database classes being tested.
 */
#include "HistoryTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Runs the sqlite3 program on the file, waits up to 30 seconds and returns its trimmed standard
// output. A missing program or a failing statement is not reported as such; it shows up as empty
// or incomplete text in the caller's comparison.
QString sqliteShell(const QString& database, const QString& command) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {database, command});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(DatabaseManagerTest, MigrationsCreateExactlyTheSchemaAndNeverRunTwice) {
    HistoryFixture f;
    auto manager = DatabaseManager::prepare();
    ASSERT_TRUE(manager) << manager.error().localizedDescription().toStdString();
    // Despite its name, databaseURL() gives a plain file path, placed under XDG_DATA_HOME.
    EXPECT_EQ((*manager)->databaseURL(),
              qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Zelk Rovozizoro/zurivedizoduvu.db"));
    const QString path = (*manager)->databaseURL();
    // The comparison covers the whole text, including column order and the order in which tables
    // and indexes were created. Any new migration that changes the schema has to be added here,
    // and both comparisons in this test use it.
    const QString expected = QStringLiteral(
        R"(CREATE TABLE IF NOT EXISTS "migrations" ("identifier" TEXT NOT NULL PRIMARY KEY);
CREATE TABLE IF NOT EXISTS "cloudUploadRecord" ("id" TEXT PRIMARY KEY NOT NULL, "fileName" TEXT NOT NULL, "publicURL" TEXT NOT NULL, "key" TEXT NOT NULL, "fileSize" INTEGER NOT NULL, "uploadedAt" DATETIME NOT NULL, "providerType" TEXT NOT NULL, "expireTime" TEXT NOT NULL, "contentType" TEXT);
CREATE INDEX "idx_cloudUploadRecord_uploadedAt" ON "cloudUploadRecord"("uploadedAt");
CREATE INDEX "idx_cloudUploadRecord_key" ON "cloudUploadRecord"("key");
CREATE TABLE IF NOT EXISTS "captureHistoryRecord" ("id" TEXT PRIMARY KEY NOT NULL, "filePath" TEXT NOT NULL, "fileName" TEXT NOT NULL, "captureType" TEXT NOT NULL, "fileSize" INTEGER NOT NULL, "capturedAt" DATETIME NOT NULL, "width" INTEGER, "height" INTEGER, "duration" DOUBLE, "thumbnailPath" TEXT, "isDeleted" BOOLEAN NOT NULL DEFAULT 0);
CREATE INDEX "idx_captureHistory_type" ON "captureHistoryRecord"("captureType");
CREATE INDEX "idx_captureHistory_capturedAt" ON "captureHistoryRecord"("capturedAt");
CREATE INDEX "idx_captureHistory_deleted" ON "captureHistoryRecord"("isDeleted");)");
    EXPECT_EQ(sqliteShell(path, QStringLiteral(".schema")).toStdString(), expected.toStdString());
    // The shell prints every table with IF NOT EXISTS; the stored statement is the migration's own.
    EXPECT_TRUE(
        sqliteShell(path, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'captureHistoryRecord'"))
            .startsWith(
                QStringLiteral("CREATE TABLE \"captureHistoryRecord\" (\"id\" TEXT PRIMARY KEY NOT NULL")));
    // WAL mode is recorded in the database file, so a separate process sees it as well.
    EXPECT_EQ(sqliteShell(path, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));

    // The same instance again, then a fresh process-level open of the same file runs nothing.
    EXPECT_EQ(DatabaseManager::prepare()->get(), manager->get());
    // Dropping the cached instance makes the next prepare() open the existing file again. The
    // migrations table must still list each identifier once, in the order they ran.
    DatabaseManager::clearCachedState();
    ASSERT_TRUE(DatabaseManager::prepare());
    EXPECT_EQ(sqliteShell(path, QStringLiteral("SELECT identifier FROM migrations ORDER BY rowid")),
              QStringLiteral("v1_createCloudUploadRecords\nv2_createCaptureHistoryRecords"));
    EXPECT_EQ(sqliteShell(path, QStringLiteral(".schema")).toStdString(), expected.toStdString());

    // A row inserted without isDeleted reads back false.
    ASSERT_TRUE(f.pool()->writeTransaction([](DatabaseConnection& db) {
        // isDeleted is left out so that the column's default of 0 is what gets read back.
        return db.execute(
            QStringLiteral("INSERT INTO captureHistoryRecord (id, filePath, fileName, captureType, "
                           "fileSize, capturedAt) VALUES (?, '/a.png', 'a.png', 'screenshot', 1, "
                           "'2024-01-01 00:00:00.000')"),
            {DatabaseValues::from(QUuid::createUuid())});
    }));
    auto row = f.pool()->read<std::optional<DatabaseRow>>([](DatabaseConnection& db) {
        return db.fetchOne(QStringLiteral("SELECT * FROM captureHistoryRecord"));
    });
    // The first dereference takes the read's result, the second the optional row inside it.
    auto record = CaptureHistoryRecord::fromRow(**row);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->isDeleted);
}

TEST(DatabaseManagerTest, AnOlderDatabaseGainsTheHistoryTableAndKeepsItsUploads) {
    HistoryFixture f;
    const QString path = DatabaseManager::defaultDatabaseURL();
    // SQLite does not create missing folders, and this test opens the file without going through
    // the manager.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The inner scope releases this pool before prepare() opens the same file.
        auto pool = DatabasePool::open(path);
        ASSERT_TRUE(pool);
        DatabaseMigrator v1;
        // The migration is registered under the manager's own identifier, so prepare() finds it
        // already applied and runs only the later one. Under another name the upload table would
        // be created a second time.
        v1.registerMigration(DatabaseManager::cloudUploadMigration, [](DatabaseConnection& db) {
            return db.execute(
                QStringLiteral("CREATE TABLE \"cloudUploadRecord\" (\"id\" TEXT PRIMARY KEY NOT NULL, "
                               "\"fileName\" TEXT NOT NULL, \"publicURL\" TEXT NOT NULL, \"key\" TEXT NOT "
                               "NULL, \"fileSize\" INTEGER NOT NULL, \"uploadedAt\" DATETIME NOT NULL, "
                               "\"providerType\" TEXT NOT NULL, \"expireTime\" TEXT NOT NULL, "
                               "\"contentType\" TEXT)"));
        });
        ASSERT_TRUE(v1.migrate(**pool));
        ASSERT_TRUE((*pool)->writeTransaction([](DatabaseConnection& db) {
            return db.execute(
                QStringLiteral("INSERT INTO cloudUploadRecord VALUES ('u1', 'a.png', 'https://x', 'k', 1, "
                               "'2024-01-01 00:00:00.000', 's3', 'never', NULL)"));
        }));
    }
    ASSERT_TRUE(DatabaseManager::prepare());
    // The upload row was stored before the upgrade, so finding it shows that the table was kept
    // and not rebuilt empty.
    EXPECT_EQ(sqliteShell(path, QStringLiteral("SELECT id FROM cloudUploadRecord")), QStringLiteral("u1"));
    EXPECT_EQ(
        sqliteShell(path, QStringLiteral(
                              "SELECT COUNT(*) FROM sqlite_master WHERE tbl_name = 'captureHistoryRecord'")),
        QStringLiteral("5")); // the table, its primary-key index and three indexes
}

TEST(DatabaseManagerTest, AFailureIsRememberedUntilRetried) {
    HistoryFixture f;
    // A file where the folder should be.
    const QString folder = DatabaseManager::databaseDirectory();
    // Only the parent is created, which leaves the folder's own path free for the file that blocks
    // it.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    writeTestFile(folder, "in the way");
    auto failed = DatabaseManager::prepare();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, DatabaseInitializationError::Kind::directoryCreationFailed);
    // Just the beginning of the message is compared, since the reason after the colon comes from
    // the failed operation.
    EXPECT_TRUE(failed.error().errorDescription().startsWith(
        QStringLiteral("Could not create database directory at ") + folder + QStringLiteral(": ")));
    EXPECT_TRUE(f.logger.contains(QStringLiteral("Database initialization failed: ") +
                                  failed.error().errorDescription()));

    QFile::remove(folder);
    EXPECT_EQ(DatabaseManager::prepare().error(), failed.error()); // fixing the disk alone does not help
    // Forgetting the failure is what lets prepare() try again, and it succeeds because the
    // blocking file is gone by now.
    DatabaseManager::clearCachedFailure();
    ASSERT_TRUE(DatabaseManager::prepare());
    // With an instance open, forgetting a failure changes nothing.
    auto open = DatabaseManager::prepare();
    DatabaseManager::clearCachedFailure();
    EXPECT_EQ(DatabaseManager::prepare()->get(), open->get());
    // On a database that is already open and working, a repair attempt has to report success.
    EXPECT_TRUE(DatabaseManager::attemptRepair());
}

TEST(DatabaseManagerTest, ADamagedFileFailsToOpenAndIsLeftAlone) {
    HistoryFixture f;
    // 4096 bytes without an SQLite header. The folder is usable, so the error must be of the
    // open-or-migrate kind.
    const QByteArray garbage(4096, 'z');
    writeTestFile(DatabaseManager::defaultDatabaseURL(), garbage);
    auto failed = DatabaseManager::prepare();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, DatabaseInitializationError::Kind::openOrMigrationFailed);
    EXPECT_TRUE(failed.error().errorDescription().startsWith(
        QStringLiteral("Could not open or migrate database at ") + DatabaseManager::defaultDatabaseURL()));
    // The content must be unchanged byte for byte: a failed open may neither replace nor delete
    // the file, which could still be recovered.
    EXPECT_EQ(readTestFile(DatabaseManager::defaultDatabaseURL()), garbage);
}

TEST(DatabaseManagerTest, ResetClosesTheDatabaseAndArchivesItsFiles) {
    HistoryFixture f;
    // The store is created before the reset, so it is connected to the database that the reset
    // closes.
    auto store = f.makeStore();
    f.insertRow(QStringLiteral("/tmp/a.png"), QDateTime::currentDateTimeUtc());
    // Keeping a pool across the reset makes it possible to see that the reset closed it.
    auto pool = f.pool();
    auto archive = DatabaseManager::resetDatabaseFiles();
    ASSERT_TRUE(archive);
    EXPECT_TRUE(pool->isClosed()); // handed-out pools are closed before anything moves
    ASSERT_TRUE(archive->archiveDirectoryURL);
    EXPECT_TRUE(
        QFileInfo(*archive->archiveDirectoryURL).fileName().startsWith(QStringLiteral("DatabaseRecovery-")));
    // Closing checkpointed the log, so only the database file was there to move.
    EXPECT_EQ(archive->archivedFileURLs,
              QStringList{QDir(*archive->archiveDirectoryURL).filePath(QStringLiteral("zurivedizoduvu.db"))});
    EXPECT_FALSE(QFileInfo::exists(DatabaseManager::defaultDatabaseURL()));
    // The row can be read from the archived file alone, so the archive is a complete database even
    // without a log file beside it.
    EXPECT_EQ(sqliteShell(archive->archivedFileURLs.front(),
                          QStringLiteral("SELECT filePath FROM captureHistoryRecord")),
              QStringLiteral("/tmp/a.png"));

    // The store lets go of the closed pool and finds the fresh database.
    ASSERT_TRUE(DatabaseManager::retryInitialization());
    // The old row is missing, which shows that the store now reads the fresh database. The capture
    // added next shows that it can write there as well.
    EXPECT_FALSE(store->hasRecord(QStringLiteral("/tmp/a.png")));
    store->addCapture(QUrl::fromLocalFile(QStringLiteral("/tmp/b.png")), CaptureHistoryType::screenshot);
    EXPECT_TRUE(store->hasRecord(QStringLiteral("/tmp/b.png")));

    // Nothing to move: no folder.
    DatabaseManager::clearCachedState();
    const QString dir = f.home.filePath(QStringLiteral("empty"));
    // Having nothing to archive counts as success: the result is an empty archive with no folder,
    // not an error.
    auto none = DatabaseManager::archiveDatabaseFiles(dir, DatabaseManager::databaseFileNames(),
                                                      QStringLiteral("20240101-000000"));
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, DatabaseRecoveryArchive{});
    EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DatabaseManagerTest, ArchiveFoldersGetCountersAndAFailedMoveIsRolledBack) {
    HistoryFixture f;
    const QString dir = f.home.filePath(QStringLiteral("db"));
    const QString stamp = QStringLiteral("20240102-030405");
    // The order is database, log, shared memory, and the failing move below relies on it: the
    // database has already been moved when the log is refused.
    const QStringList names = DatabaseManager::databaseFileNames();
    // Only the database file exists for the first two archives, so the names without a file have
    // to be skipped without an error.
    writeTestFile(QDir(dir).filePath(names[0]), "db");
    auto first = DatabaseManager::archiveDatabaseFiles(dir, names, stamp);
    writeTestFile(QDir(dir).filePath(names[0]), "db");
    // The stamp is the same as before, so the folder name is taken and the second archive gets the
    // suffix -2.
    auto second = DatabaseManager::archiveDatabaseFiles(dir, names, stamp);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first->archiveDirectoryURL,
              QDir(dir).filePath(QStringLiteral("DatabaseRecovery-20240102-030405")));
    EXPECT_EQ(*second->archiveDirectoryURL,
              QDir(dir).filePath(QStringLiteral("DatabaseRecovery-20240102-030405-2")));

    // The log cannot be moved: the database goes back beside it, and nothing is half archived.
    writeTestFile(QDir(dir).filePath(names[0]), "db");
    writeTestFile(QDir(dir).filePath(names[1]), "wal");
    writeTestFile(QDir(dir).filePath(names[2]), "shm");
    // Stands in for the real move and refuses just the log file, while the others are moved on
    // disk. This stops the archive halfway, with one file gone and two still in place.
    auto failing = [](const QString& from, const QString& to) -> std::expected<void, FileOperationError> {
        if (from.endsWith(QStringLiteral("-wal")))
            return std::unexpected(
                FileOperationError{FileOperationError::Code::PermissionDenied, QStringLiteral("denied")});
        return FileOperations::moveWithoutReplacing(from, to);
    };
    auto broken = DatabaseManager::archiveDatabaseFiles(dir, names, stamp, failing);
    ASSERT_FALSE(broken);
    // The caller gets the error of the failed move itself, even though a rollback follows it.
    EXPECT_EQ(broken.error().code, FileOperationError::Code::PermissionDenied);
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo::exists(QDir(dir).filePath(name))) << name.toStdString();
    EXPECT_EQ(readTestFile(QDir(dir).filePath(names[0])), "db");
    // The third archive would have been named with -3, after the two folders made above. Its
    // absence shows that the rollback leaves no folder behind.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("DatabaseRecovery-20240102-030405-3"))));
}

} // namespace
