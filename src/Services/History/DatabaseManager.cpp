/*
 * Opens and migrates the application's database once per process and remembers the outcome, so
 * that later callers get the same manager or the same error. Callers enter through prepare(),
 * which runs open() on the default path: create the folder, open the pool, migrate, then wrap the
 * pool in a manager. A retry first forgets the remembered failure. A reset closes the pool, moves
 * the files into a recovery folder and leaves the reopening to the caller.
 */
#include "DatabaseManager.h"

#include "Platform/Foundation/AppPaths.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <filesystem>
#include <mutex>

namespace {

// Guards the two variables below. At most one of them is set: an instance after a success, a
// failure after an error, and neither before the first attempt or after a reset.
std::mutex stateLock;
std::shared_ptr<DatabaseManager> sharedInstance;
std::optional<DatabaseInitializationError> sharedFailure;

// The database has no other channel than these lines; they go to the diagnostic log.
void databaseLog(DiagnosticLogLevel level, const QString& message) {
    DiagnosticLogger::shared().log(level, DiagnosticLogCategory::history, message);
}

// Stops at the first statement that fails and returns its error, so the order matters: a table has
// to come before the indexes built on it.
std::expected<void, DatabaseError> run(DatabaseConnection& db,
                                       std::initializer_list<const char*> statements) {
    for (const char* sql : statements)
        if (auto r = db.execute(QString::fromUtf8(sql)); !r)
            return r;
    return {};
}

// QFileInfo::exists() follows symbolic links and returns false for a dangling one. The second test
// makes such a link count as present, so it is archived too and its name is not taken for a new
// folder.
bool pathExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

DatabaseManager::DatabaseManager(std::shared_ptr<DatabasePool> pool, QString url)
    : m_dbPool(std::move(pool)), m_databaseURL(std::move(url)) {}

QString DatabaseManager::databaseDirectory() {
    return AppPaths::applicationSupport();
}

QString DatabaseManager::defaultDatabaseURL() {
    return QDir(databaseDirectory()).filePath(QStringLiteral("zurivedizoduvu.db"));
}

// SQLite keeps its write-ahead log and shared-memory index beside the main file under these
// suffixes. The three belong together and are moved as a set, the main file first.
const QStringList& DatabaseManager::databaseFileNames() {
    static const QStringList names{QStringLiteral("zurivedizoduvu.db"),
                                   QStringLiteral("zurivedizoduvu.db-wal"),
                                   QStringLiteral("zurivedizoduvu.db-shm")};
    return names;
}

bool DatabaseManager::isRunningUnderXCTest() {
    return qEnvironmentVariableIsSet("XCTestConfigurationFilePath");
}

DatabaseMigrator DatabaseManager::migrator() {
    DatabaseMigrator migrator;
    migrator.registerMigration(cloudUploadMigration, [](DatabaseConnection& db) {
        return run(db,
                   {R"(CREATE TABLE "cloudUploadRecord" ("id" TEXT PRIMARY KEY NOT NULL, )"
                    R"("fileName" TEXT NOT NULL, "publicURL" TEXT NOT NULL, "key" TEXT NOT NULL, )"
                    R"("fileSize" INTEGER NOT NULL, "uploadedAt" DATETIME NOT NULL, )"
                    R"("providerType" TEXT NOT NULL, "expireTime" TEXT NOT NULL, "contentType" TEXT))",
                    R"(CREATE INDEX "idx_cloudUploadRecord_uploadedAt" ON "cloudUploadRecord"("uploadedAt"))",
                    R"(CREATE INDEX "idx_cloudUploadRecord_key" ON "cloudUploadRecord"("key"))"});
    });
    migrator.registerMigration(captureHistoryMigration, [](DatabaseConnection& db) {
        return run(db,
                   {R"(CREATE TABLE "captureHistoryRecord" ("id" TEXT PRIMARY KEY NOT NULL, )"
                    R"("filePath" TEXT NOT NULL, "fileName" TEXT NOT NULL, "captureType" TEXT NOT NULL, )"
                    R"("fileSize" INTEGER NOT NULL, "capturedAt" DATETIME NOT NULL, "width" INTEGER, )"
                    R"("height" INTEGER, "duration" DOUBLE, "thumbnailPath" TEXT, )"
                    R"("isDeleted" BOOLEAN NOT NULL DEFAULT 0))",
                    R"(CREATE INDEX "idx_captureHistory_type" ON "captureHistoryRecord"("captureType"))",
                    R"(CREATE INDEX "idx_captureHistory_capturedAt" ON "captureHistoryRecord"("capturedAt"))",
                    R"(CREATE INDEX "idx_captureHistory_deleted" ON "captureHistoryRecord"("isDeleted"))"});
    });
    return migrator;
}

DatabaseManager::Result DatabaseManager::open(const QString& databaseURL) {
    const QString folder = QFileInfo(databaseURL).absolutePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), ec);
    // The second test covers a folder that is still not a directory although no error was
    // reported. The failure then carries code 0 and the fixed text.
    if (ec || !QFileInfo(folder).isDir()) {
        const QString description =
            ec ? QString::fromStdString(ec.message()) : QStringLiteral("Not a directory");
        return std::unexpected(
            DatabaseInitializationError::directoryCreationFailed(folder, description, ec.value()));
    }
    // An unset, non-numeric, zero or negative value of the variable below leaves the configured
    // default in place.
    DatabasePool::Configuration configuration;
    // The process tests shorten the wait before the idle close.
    if (const int ms = qEnvironmentVariableIntValue("ZR_DATABASE_IDLE_CLOSE_MS"); ms > 0)
        configuration.idleCloseDelay = std::chrono::milliseconds(ms);
    auto pool = DatabasePool::open(databaseURL, configuration);
    if (!pool)
        return std::unexpected(DatabaseInitializationError::openOrMigrationFailed(databaseURL, pool.error()));
    // A pool whose migration failed is closed before returning, so that it holds no connection on
    // files that a repair or a reset may work on next.
    if (auto migrated = migrator().migrate(**pool); !migrated) {
        (*pool)->close();
        return std::unexpected(
            DatabaseInitializationError::openOrMigrationFailed(databaseURL, migrated.error()));
    }
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<DatabaseManager> manager(new DatabaseManager(std::move(*pool), databaseURL));
    databaseLog(DiagnosticLogLevel::info, QStringLiteral("Database initialized at %1").arg(databaseURL));
    return manager;
}

DatabaseManager::Result DatabaseManager::prepare() {
    // Held during the whole opening: a second thread waits here and then gets the first one's
    // outcome instead of opening the file again. The mutex is not recursive, so nothing called
    // below may enter prepare() or the clearing functions.
    std::lock_guard lock(stateLock);
    if (sharedInstance)
        return sharedInstance;
    // A remembered failure is returned without touching the disk. Only clearing it makes the next
    // call try again.
    if (sharedFailure)
        return std::unexpected(*sharedFailure);
    auto opened = open(defaultDatabaseURL());
    if (opened) {
        sharedInstance = *opened;
        return sharedInstance;
    }
    sharedFailure = opened.error();
    databaseLog(
        DiagnosticLogLevel::error,
        QStringLiteral("Database initialization failed: %1").arg(opened.error().localizedDescription()));
    return opened;
}

DatabaseManager::Result DatabaseManager::retryInitialization() {
    clearCachedFailure();
    return prepare();
}

// The repair is one more round of opening and migrating with the failure forgotten. On success the
// manager stays in sharedInstance, where the next prepare() finds it, so only the error has to be
// passed on.
std::expected<void, DatabaseInitializationError> DatabaseManager::attemptRepair() {
    auto result = retryInitialization();
    if (!result)
        return std::unexpected(result.error());
    return {};
}

void DatabaseManager::clearCachedFailure() {
    std::lock_guard lock(stateLock);
    if (!sharedInstance)
        sharedFailure.reset();
}

void DatabaseManager::clearCachedState() {
    std::shared_ptr<DatabaseManager> dropped;
    {
        std::lock_guard lock(stateLock);
        // Taken out under the lock but closed after its release, so that a store that reacts to
        // the closing by calling prepare() does not block on stateLock.
        dropped = std::exchange(sharedInstance, nullptr);
        sharedFailure.reset();
    }
    // Stores may still hold this pool: closing it makes them let go and ask again, and no
    // connection stays open on files that a reset is about to move.
    if (dropped && dropped->m_dbPool)
        dropped->m_dbPool->close();
}

std::expected<DatabaseRecoveryArchive, FileOperationError> DatabaseManager::resetDatabaseFiles() {
    clearCachedState();
    return archiveDatabaseFiles(databaseDirectory(), databaseFileNames(), recoveryTimestamp());
}

QString DatabaseManager::recoveryTimestamp() {
    return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMdd-HHmmss"));
}

// Tries the plain name first and then counts up from 2: with timestamp T, the folders are
// DatabaseRecovery-T, DatabaseRecovery-T-2, DatabaseRecovery-T-3.
QString DatabaseManager::uniqueArchiveDirectoryURL(const QString& directory, const QString& timestamp) {
    const QDir dir(directory);
    const QString base = QStringLiteral("DatabaseRecovery-") + timestamp;
    QString candidate = dir.filePath(base);
    for (int counter = 2; pathExists(candidate); ++counter)
        candidate = dir.filePath(base + QLatin1Char('-') + QString::number(counter));
    return candidate;
}

// Moves either all of the existing files or, as far as the rollback succeeds, none. Names without
// a file are skipped.
std::expected<DatabaseRecoveryArchive, FileOperationError>
DatabaseManager::archiveDatabaseFiles(const QString& directory, const QStringList& fileNames,
                                      const QString& timestamp, const FileMover& mover) {
    const FileMover move = mover ? mover : FileMover(&FileOperations::moveWithoutReplacing);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(directory.toStdString()), ec);
    if (ec)
        return std::unexpected(FileOperations::errorFromErrno(ec.value()));
    const QDir dir(directory);
    QStringList existing;
    for (const QString& name : fileNames)
        if (pathExists(dir.filePath(name)))
            existing << dir.filePath(name);
    // Having nothing to move is a success: no folder is created and the result has no archive
    // directory.
    if (existing.isEmpty())
        return DatabaseRecoveryArchive{};

    const QString archive = uniqueArchiveDirectoryURL(directory, timestamp);
    std::filesystem::create_directories(std::filesystem::path(archive.toStdString()), ec);
    if (ec)
        return std::unexpected(FileOperations::errorFromErrno(ec.value()));

    DatabaseRecoveryArchive result;
    result.archiveDirectoryURL = archive;
    for (const QString& from : existing) {
        const QString to = QDir(archive).filePath(QFileInfo(from).fileName());
        if (auto moved = move(from, to); !moved) {
            // Put back what already moved: a fresh database must never meet an old log or index.
            for (auto it = result.archivedFileURLs.crbegin(); it != result.archivedFileURLs.crend(); ++it) {
                const QString original = dir.filePath(QFileInfo(*it).fileName());
                // The rollback goes from the last moved file to the first and uses the real move,
                // not the `mover` passed in, so it still works when a test's mover fails. If the
                // third file fails, the second goes back first, then the first. A failure here is
                // logged and the loop goes on with the rest.
                if (auto back = FileOperations::moveWithoutReplacing(*it, original); !back)
                    databaseLog(DiagnosticLogLevel::error,
                                QStringLiteral("Could not restore %1 after a failed reset: %2")
                                    .arg(original, back.error().message));
            }
            // rmdir() removes only an empty directory, so a file that could not be put back stays
            // in the archive.
            QDir().rmdir(archive);
            return std::unexpected(moved.error());
        }
        result.archivedFileURLs << to;
    }
    databaseLog(DiagnosticLogLevel::error, QStringLiteral("Archived database files in %1").arg(archive));
    return result;
}
