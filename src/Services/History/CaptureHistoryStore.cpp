/*
 * Stores capture history rows in SQLite and mirrors them in a list in memory. Operations on rows
 * get their pool from requireDatabase, which reopens a closed database and keeps an observation of
 * the table running; through that observation a change reaches setRecords and the recordsChanged
 * signal. Failures are logged and returned as false, zero, empty or no value, not thrown. Threads
 * share the pool and the observation under m_poolMutex, which is not held while the database is
 * prepared or queried. Thumbnail files are deleted only after the change to their rows has
 * succeeded.
 */
#include "CaptureHistoryStore.h"

#include "DatabaseManager.h"
#include "HistorySettings.h"
#include "HistoryThumbnailGenerator.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <source_location>
#include <sys/stat.h>
#include <type_traits>
#include <variant>

namespace {

constexpr auto storeCategory = DiagnosticLogCategory::history;
// Tells the observation which table to watch. The SQL texts spell the name out themselves, so a
// rename has to change them too.
const QString table = QStringLiteral("captureHistoryRecord");
// Ten columns and then the identifier, in the order updateArguments gives them. The statement
// writes the whole row, so callers must start from a record just read, not from a partly filled
// one.
const QString updateStatement =
    QStringLiteral("UPDATE captureHistoryRecord SET filePath = ?, fileName = ?, captureType = ?, fileSize = "
                   "?, capturedAt = ?, "
                   "width = ?, height = ?, duration = ?, thumbnailPath = ?, isDeleted = ? WHERE id = ?");

DiagnosticError diagnostic(const DatabaseError& error) {
    return {QStringLiteral("DatabaseError"), error.code, error.localizedDescription(), std::nullopt};
}

// Passes the underlying cause along as well, which the plain database error above does not have.
DiagnosticError diagnostic(const DatabaseInitializationError& error) {
    return {QStringLiteral("DatabaseInitializationError"), qint64(error.kind), error.localizedDescription(),
            error.underlyingDescription};
}

DiagnosticError posixError(int err) {
    return {QStringLiteral("NSPOSIXErrorDomain"), err, QString::fromLocal8Bit(std::strerror(err)),
            std::nullopt};
}

// Log lines carry this name instead of the full path. It works on the text alone, so the file need
// not exist.
QString lastComponent(const QString& path) {
    return QFileInfo(path).fileName();
}

// Turns (id, filePath, …, isDeleted) into (filePath, …, isDeleted, id). It relies on
// databaseValues putting the identifier first.
DatabaseArguments updateArguments(const CaptureHistoryRecord& record) {
    DatabaseArguments values = record.databaseValues();
    // Columns after the id, then the id for the WHERE clause.
    DatabaseValue id = values.front();
    values.erase(values.begin());
    values.push_back(std::move(id));
    return values;
}

// Whether the bad row was told about already: the history is read again at every change, and one
// line per row and process says all there is to say. A row is known by its rowid and the texts it
// holds, so that another row given the same rowid later is told too.
bool firstReportOf(const DatabaseRow& row) {
    // Rows are decoded wherever a query runs, which can be several threads at once, so the set has
    // its own mutex. It lives as long as the process.
    static QMutex mutex;
    static QSet<QString> reported;
    QString key;
    for (int i = 0; i < row.count(); ++i) {
        // One branch per kind of value: text as it is, bytes as hex, numbers in decimal. NULL adds
        // nothing, and a new numeric kind would need no branch of its own.
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, QString>)
                    key += v;
                else if constexpr (std::is_same_v<V, QByteArray>)
                    key += QString::fromLatin1(v.toHex());
                else if constexpr (!std::is_same_v<V, std::nullptr_t>)
                    key += QString::number(v);
            },
            row.at(i));
        // The separator keeps column borders in the key: without it "ab" and "c" would give the
        // same key as "a" and "bc", and a NULL would leave no trace.
        key += QChar(0x1f);
    }
    // Taken after the key is built, so the lock covers just the lookup and the insert. Both must
    // be under one lock, or two threads could report the same row.
    const QMutexLocker lock(&mutex);
    if (reported.contains(key))
        return false;
    reported.insert(key);
    return true;
}

// Rows are decoded one by one: a row that does not decode is left out with a line naming its rowid
// (once per process), so that one bad row never hides the others.
QList<CaptureHistoryRecord> decodeAll(const std::vector<DatabaseRow>& rows) {
    QList<CaptureHistoryRecord> records;
    records.reserve(qsizetype(rows.size()));
    for (const auto& row : rows) {
        auto record = CaptureHistoryRecord::fromRow(row);
        if (record) {
            records.push_back(std::move(*record));
            continue;
        }
        // The row is left out either way; this decides only whether a line is logged.
        if (!firstReportOf(row))
            continue;
        // The rowid is there only if the query asked for it: in SQLite, SELECT * leaves the hidden
        // rowid out. That is why the queries whose rows are decoded here name it. The log says
        // "unknown" if it cannot be read.
        const auto rowid = row.int64(QStringLiteral("rowid"));
        DiagnosticLogger::shared().logError(
            storeCategory, diagnostic(record.error()), QStringLiteral("Capture history row skipped"),
            LogContext{
                {QStringLiteral("rowid"), rowid ? QString::number(*rowid) : QStringLiteral("unknown")}});
    }
    return records;
}

// Fails only when the query itself fails. Rows that do not decode make the list shorter, so its
// size can be below the table's row count.
std::expected<QList<CaptureHistoryRecord>, DatabaseError>
fetchRecords(DatabaseConnection& db, const QString& sql, const DatabaseArguments& arguments = {}) {
    auto rows = db.fetchAll(sql, arguments);
    if (!rows)
        return std::unexpected(rows.error());
    return decodeAll(*rows);
}

} // namespace

// A database that cannot be opened does not stop construction: the store then has no pool, and
// later operations try again. The pool is set without the mutex because no other thread can know
// the object yet.
CaptureHistoryStore::CaptureHistoryStore(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    if (!m_deps.userDefaults)
        m_deps.userDefaults = &UserDefaults::standard();
    if (!m_deps.notificationCenter)
        m_deps.notificationCenter = &NotificationCenter::defaultCenter();
    // Without a prepareDatabase function the result is a default error, so the store acts as if
    // the database were unavailable.
    auto pool = m_deps.prepareDatabase
                    ? m_deps.prepareDatabase()
                    : std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError>(
                          std::unexpected(DatabaseInitializationError{}));
    if (pool) {
        m_dbPool = *pool;
    } else {
        DiagnosticLogger::shared().logError(storeCategory, diagnostic(pool.error()),
                                            QStringLiteral("Capture history database unavailable"));
    }
    // Also makes another attempt to open the database if the one above failed.
    startObservation();
}

CaptureHistoryStore::~CaptureHistoryStore() = default;

// Created once, on first use, and never deleted. References to it stay valid until the process
// ends.
CaptureHistoryStore& CaptureHistoryStore::shared() {
    static CaptureHistoryStore* store = [] {
        Dependencies deps;
        deps.userDefaults = &UserDefaults::standard();
        deps.prepareDatabase =
            []() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
            auto manager = DatabaseManager::prepare();
            if (!manager)
                return std::unexpected(manager.error());
            return (*manager)->dbPool();
        };
        // The thumbnail generator is looked up when a thumbnail is deleted, not while the store is
        // being built.
        deps.deleteThumbnail = [](const QUuid& id) {
            HistoryThumbnailGenerator::shared().deleteThumbnail(id);
        };
        deps.thumbnailsDirectory = HistoryThumbnailGenerator::defaultThumbnailsDirectory();
        deps.notificationCenter = &NotificationCenter::defaultCenter();
        // In a test run changes are delivered immediately; otherwise they arrive asynchronously.
        deps.scheduling = DatabaseManager::isRunningUnderXCTest() ? ObservationScheduling::immediate
                                                                  : ObservationScheduling::async;
        return new CaptureHistoryStore(std::move(deps));
    }();
    return *store;
}

// Returns the pool in hand if it is still open, or else prepares one. It never starts an
// observation, which is why startObservation can call it without going round in circles. A null
// result has already been logged under the name of the operation.
std::shared_ptr<DatabasePool> CaptureHistoryStore::resolveDatabasePool(const QString& operation) {
    {
        // The block ends the lock before the database is prepared, so other threads do not wait on
        // the mutex while it opens.
        std::lock_guard lock(m_poolMutex);
        if (m_dbPool && !m_dbPool->isClosed())
            return m_dbPool;
        if (m_dbPool) {
            // A reset closed the pool under us: let go of it and its observation and ask again.
            m_dbPool.reset();
            // Without this, startObservation would see an observation in place and leave the store
            // listening to the closed pool.
            m_cancellable.reset();
        }
    }
    auto pool = m_deps.prepareDatabase
                    ? m_deps.prepareDatabase()
                    : std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError>(
                          std::unexpected(DatabaseInitializationError{}));
    if (!pool) {
        DiagnosticLogger::shared().log(
            DiagnosticLogLevel::warning, storeCategory,
            QStringLiteral("Capture history operation skipped; database unavailable"),
            LogContext{{QStringLiteral("operation"), operation}});
        return nullptr;
    }
    std::lock_guard lock(m_poolMutex);
    m_dbPool = *pool;
    return m_dbPool;
}

// The entry point for operations on rows. Beyond finding a pool it restarts the observation, so
// after a reset the next operation also brings the list in memory back to life.
std::shared_ptr<DatabasePool> CaptureHistoryStore::requireDatabase(const QString& operation) {
    auto pool = resolveDatabasePool(operation);
    if (pool)
        startObservation();
    return pool;
}

// Does not use requireDatabase, which could open the database just to close it again. The pool is
// copied under the lock and closed outside it. The store keeps the pool object, so later
// operations can go on using it.
void CaptureHistoryStore::closeDatabaseUntilNeeded() {
    std::shared_ptr<DatabasePool> pool;
    {
        std::lock_guard lock(m_poolMutex);
        pool = m_dbPool;
    }
    if (pool)
        pool->closeConnectionsUntilNeeded();
}

// Not a plain query: it may open the database and start the observation. Null means that opening
// was tried and failed.
bool CaptureHistoryStore::isDatabaseAvailable() {
    return requireDatabase(QStringLiteral("check database availability")) != nullptr;
}

// Does nothing while an observation exists, so it is cheap to call before each operation. If the
// database is unavailable it returns quietly and a later call tries again.
void CaptureHistoryStore::startObservation() {
    {
        std::lock_guard lock(m_poolMutex);
        if (m_cancellable)
            return;
    }
    auto pool = resolveDatabasePool(QStringLiteral("start observation"));
    if (!pool)
        return;
    // Immediate delivery assigns `records` on the calling thread, which must then be the main one.
    const auto scheduling = MainThread::isCurrent() ? m_deps.scheduling : ObservationScheduling::async;
    // Becomes null when the store is destroyed, so a delivery that arrives late finds no store and
    // does nothing.
    QPointer<CaptureHistoryStore> self(this);
    // Watches the table and fetches the whole list anew at a change, instead of patching single
    // rows. On an error the list in memory stays as it was and only a log line is written.
    auto observation = pool->observe<QList<CaptureHistoryRecord>>(
        {table}, [](DatabaseConnection& db) { return fetchRecords(db, observedRequest); },
        [self](QList<CaptureHistoryRecord> records) {
            if (self)
                self->setRecords(std::move(records));
        },
        [](const DatabaseError& error) {
            DiagnosticLogger::shared().logError(
                storeCategory, diagnostic(error),
                QStringLiteral("Capture history database observation failed"));
        },
        scheduling, this);
    {
        // Asked a second time because the lock was free in between: two threads can both have
        // passed the first test. The handle must be kept, since the observation ends with it.
        std::lock_guard lock(m_poolMutex);
        if (m_cancellable)
            return; // another thread started one meanwhile; ours ends here
        m_cancellable.emplace(std::move(observation));
    }
    DiagnosticLogger::shared().log(DiagnosticLogLevel::debug, storeCategory,
                                   QStringLiteral("Capture history observation started"));
}

// The new list is in place before the signal goes out, so a slot that reads the records sees the
// new state. The observation and refreshRecords both deliver through here.
void CaptureHistoryStore::setRecords(QList<CaptureHistoryRecord> records) {
    m_records = std::move(records);
    Q_EMIT recordsChanged();
}

// lstat does not follow links, so a symbolic link reports its own size and not its target's. No
// value means the file could not be read; an empty file gives 0.
std::optional<qint64> CaptureHistoryStore::fileSizeFromAttributes(const QString& path, bool logsFailure) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        // Saved at once, because later library calls may overwrite errno.
        const int err = errno;
        if (logsFailure)
            DiagnosticLogger::shared().logError(
                storeCategory, posixError(err), QStringLiteral("Capture history current file size failed"),
                LogContext{{QStringLiteral("fileName"), lastComponent(path)}});
        return std::nullopt;
    }
    return qint64(info.st_size);
}

// Two attempts but at most one log line, since the first is silent. After two failures the size is
// 0, which a caller cannot tell from an empty file.
qint64 CaptureHistoryStore::currentFileSize(const QString& path) {
    if (auto size = fileSizeFromAttributes(path, false))
        return *size;
    // No sandbox here: the second, logged attempt reads the same way.
    if (auto size = fileSizeFromAttributes(path, true))
        return *size;
    return 0;
}

// Builds a record for a file on disk and passes it to add, whose result it returns. A file whose
// attributes cannot be read is still recorded, with size 0 and a log line.
bool CaptureHistoryStore::addCapture(const QUrl& url, CaptureHistoryType captureType,
                                     std::optional<double> duration, std::optional<int> width,
                                     std::optional<int> height, std::optional<QDateTime> capturedAt) {
    const QString path = url.toLocalFile();
    qint64 size = 0;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        size = qint64(info.st_size);
    } else {
        DiagnosticLogger::shared().logError(storeCategory, posixError(errno),
                                            QStringLiteral("Capture history file attributes unavailable"),
                                            LogContext{{QStringLiteral("fileName"), lastComponent(path)},
                                                       {QStringLiteral("type"), toRaw(captureType)}});
    }
    CaptureHistoryRecord record;
    record.id = QUuid::createUuid();
    record.filePath = path;
    record.fileName = lastComponent(path);
    record.captureType = captureType;
    record.fileSize = size;
    // A given time is converted to UTC and a missing one becomes the current time, so new rows
    // hold UTC whatever zone the caller used.
    record.capturedAt = capturedAt ? capturedAt->toUTC() : QDateTime::currentDateTimeUtc();
    record.width = width;
    record.height = height;
    record.duration = duration;
    return add(record);
}

// False means that the database is unavailable or the insert failed. The record does not go into
// the list in memory here; it gets there through the observation.
bool CaptureHistoryStore::add(const CaptureHistoryRecord& record) {
    auto pool = requireDatabase(QStringLiteral("add capture history record"));
    if (!pool)
        return false;
    const LogContext context{{QStringLiteral("fileName"), record.fileName},
                             {QStringLiteral("type"), toRaw(record.captureType)}};
    // A switched-off history is a choice, not a failure, so the skipped record counts as success.
    if (!zurivedizoduvuHistoryEnabled(*m_deps.userDefaults)) {
        DiagnosticLogger::shared().log(DiagnosticLogLevel::debug, storeCategory,
                                       QStringLiteral("Capture history add skipped; history disabled"),
                                       context);
        return true;
    }
    // The eleven placeholders are filled by position from databaseValues, so this column list must
    // keep the same order.
    auto inserted = pool->writeTransaction([&](DatabaseConnection& db) {
        return db.execute(
            QStringLiteral("INSERT INTO captureHistoryRecord (id, filePath, fileName, captureType, "
                           "fileSize, capturedAt, width, height, duration, thumbnailPath, isDeleted) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            record.databaseValues());
    });
    if (!inserted) {
        DiagnosticLogger::shared().logError(storeCategory, diagnostic(inserted.error()),
                                            QStringLiteral("Capture history record add failed"), context);
        return false;
    }
    LogContext added = context;
    added.insert(QStringLiteral("fileSize"), QString::number(record.fileSize));
    DiagnosticLogger::shared().log(DiagnosticLogLevel::info, storeCategory,
                                   QStringLiteral("Capture history record added"), added);
    return true;
}

// Has three answers: true, false, and no value when the database could not be asked. Two or more
// rows with the same path count as true as well.
std::optional<bool> CaptureHistoryStore::countRecords(const QString& filePath, bool logsFailure) {
    auto pool = requireDatabase(QStringLiteral("check capture history record existence"));
    if (!pool)
        return std::nullopt;
    auto count = pool->read<qint64>([&](DatabaseConnection& db) {
        return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM captureHistoryRecord WHERE filePath = ?"),
                               {filePath});
    });
    if (!count) {
        if (logsFailure)
            DiagnosticLogger::shared().logError(
                storeCategory, diagnostic(count.error()),
                QStringLiteral("Capture history record existence check failed"),
                LogContext{{QStringLiteral("fileName"), lastComponent(filePath)}});
        return std::nullopt;
    }
    return *count >= 1;
}

// Treats "could not be asked" as false. Code that deletes something because of a missing row must
// call recordExists instead.
bool CaptureHistoryStore::hasRecord(const QString& filePath) {
    return countRecords(filePath, true).value_or(false);
}

// Keeps the failed query apart from a missing row. The retention sweep depends on this: it deletes
// a file only on a definite false.
std::optional<bool> CaptureHistoryStore::recordExists(const QString& filePath) {
    return countRecords(filePath, true);
}

// Reads a fresh list straight from the database and leaves the one in memory alone. An empty list
// means there are no readable rows; no value means the read failed. The request is the one the
// observation uses, so both lists have the same order.
std::optional<QList<CaptureHistoryRecord>> CaptureHistoryStore::fetchAllRecords() {
    auto pool = requireDatabase(QStringLiteral("refresh capture history records"));
    if (!pool)
        return std::nullopt;
    auto records = pool->read<QList<CaptureHistoryRecord>>(
        [](DatabaseConnection& db) { return fetchRecords(db, observedRequest); });
    if (!records) {
        DiagnosticLogger::shared().logError(storeCategory, diagnostic(records.error()),
                                            QStringLiteral("Capture history refresh failed"));
        return std::nullopt;
    }
    return *records;
}

// A failed read keeps the old list and sends no signal, so a short outage does not look like an
// empty history.
void CaptureHistoryStore::refreshRecords() {
    if (auto records = fetchAllRecords())
        setRecords(std::move(*records));
}

// Accepts files lying directly in the thumbnail folder. The folder is compared in canonical form,
// so links and ".." on the way to a file cannot make an outside path look like an inside one.
void CaptureHistoryStore::deleteThumbnailFiles(const QStringList& paths) {
    // Thumbnail paths come from the database: only files inside the thumbnail folder are ours to delete.
    const QString folder = QDir(m_deps.thumbnailsDirectory).canonicalPath();
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // canonicalPath is empty when the folder does not exist, and then no path is accepted.
        // Links are refused too, and so are subfolders: for "/t/sub/a.jpg" the parent is "/t/sub",
        // not "/t".
        const bool inFolder = !folder.isEmpty() && !info.isSymLink() &&
                              QFileInfo(info.absolutePath()).canonicalFilePath() == folder;
        if (!inFolder) {
            // A path that leads to nothing is passed over without a log line.
            if (info.exists() || info.isSymLink())
                DiagnosticLogger::shared().log(
                    DiagnosticLogLevel::warning, storeCategory,
                    QStringLiteral("Capture history thumbnail cleanup skipped; outside "
                                   "thumbnail folder"),
                    LogContext{{QStringLiteral("fileName"), info.fileName()}});
            continue;
        }
        // A file that is already gone is what this step wants.
        if (::unlink(QFile::encodeName(info.absoluteFilePath()).constData()) != 0 && errno != ENOENT)
            DiagnosticLogger::shared().logError(storeCategory, posixError(errno),
                                                QStringLiteral("Capture history thumbnail cleanup failed"),
                                                LogContext{{QStringLiteral("fileName"), info.fileName()}});
    }
}

// Removes all rows with this path in three steps: read their thumbnail paths, delete the rows,
// delete the files. The read comes first because the paths go with the rows. If it fails, nothing
// is deleted.
void CaptureHistoryStore::removeByFilePath(const QString& filePath) {
    auto pool = requireDatabase(QStringLiteral("remove capture history record by file path"));
    if (!pool)
        return;
    const LogContext context{{QStringLiteral("fileName"), lastComponent(filePath)}};
    auto thumbnails =
        pool->read<QStringList>([&](DatabaseConnection& db) -> std::expected<QStringList, DatabaseError> {
            // Raw rows are enough here, so a row that would not decode as a record is found as
            // well.
            auto rows = db.fetchAll(QStringLiteral("SELECT * FROM captureHistoryRecord WHERE filePath = ?"),
                                    {filePath});
            if (!rows)
                return std::unexpected(rows.error());
            QStringList paths;
            for (const auto& row : *rows) {
                auto thumbnail = row.optionalText(QStringLiteral("thumbnailPath"));
                if (!thumbnail)
                    return std::unexpected(thumbnail.error());
                // A row without a thumbnail adds nothing, while a thumbnail column that cannot be
                // read as text fails the whole removal.
                if (*thumbnail)
                    paths << **thumbnail;
            }
            return paths;
        });
    // A std::expected for a number would start out as a successful 0, so it begins as an error
    // until one of the branches sets it.
    std::expected<qint64, DatabaseError> deleted = std::unexpected(DatabaseError{});
    if (thumbnails) {
        deleted = pool->write<qint64>([&](DatabaseConnection& db) -> std::expected<qint64, DatabaseError> {
            auto r =
                db.execute(QStringLiteral("DELETE FROM captureHistoryRecord WHERE filePath = ?"), {filePath});
            if (!r)
                return std::unexpected(r.error());
            // Counts the rows of the statement just run, so it must be asked inside this block,
            // right after the DELETE.
            return db.changes();
        });
    } else {
        // Hands the read error on, so that one branch below logs either failure.
        deleted = std::unexpected(thumbnails.error());
    }
    if (!deleted) {
        DiagnosticLogger::shared().logError(storeCategory, diagnostic(deleted.error()),
                                            QStringLiteral("Capture history remove by file path failed"),
                                            context);
        return;
    }
    // Reached only once the rows are gone; deleting earlier could leave rows that point to missing
    // files.
    deleteThumbnailFiles(*thumbnails);
    if (*deleted > 0) {
        LogContext removed = context;
        removed.insert(QStringLiteral("recordCount"), QString::number(*deleted));
        DiagnosticLogger::shared().log(DiagnosticLogLevel::info, storeCategory,
                                       QStringLiteral("Capture history record removed by file path"),
                                       removed);
    }
}

// Duplicates are dropped first. For the list A, A, B with B not in the table, two identifiers are
// processed and one removal is counted. An empty list returns before the database is touched.
void CaptureHistoryStore::remove(const QList<QUuid>& ids) {
    const QSet<QUuid> distinct(ids.cbegin(), ids.cend());
    if (distinct.isEmpty())
        return;
    auto pool = requireDatabase(QStringLiteral("remove capture history records"));
    if (!pool)
        return;
    QStringList thumbnails;
    auto removed = pool->write<qint64>([&](DatabaseConnection& db) -> std::expected<qint64, DatabaseError> {
        // Emptied inside the block, so a repeated run would not list the same paths twice.
        thumbnails.clear();
        qint64 count = 0;
        for (const QUuid& id : distinct) {
            // Only the thumbnail path is read, so that a row that no longer decodes can still be removed.
            auto row = db.fetchOne(QStringLiteral("SELECT * FROM captureHistoryRecord WHERE id = ?"),
                                   {DatabaseValues::from(id)});
            if (!row)
                return std::unexpected(row.error());
            if (*row) {
                auto thumbnail = (*row)->optionalText(QStringLiteral("thumbnailPath"));
                // A thumbnail value that cannot be read is ignored and the row is still deleted,
                // unlike in removeByFilePath, where it stops the removal.
                if (thumbnail && *thumbnail)
                    thumbnails << **thumbnail;
            }
            if (auto r = db.execute(QStringLiteral("DELETE FROM captureHistoryRecord WHERE id = ?"),
                                    {DatabaseValues::from(id)});
                !r)
                return std::unexpected(r.error());
            // An identifier with no row changes nothing and is not counted, nor is it an error.
            if (db.changes() > 0)
                ++count;
        }
        return count;
    });
    if (!removed) {
        DiagnosticLogger::shared().logError(
            storeCategory, diagnostic(removed.error()),
            QStringLiteral("Capture history records remove failed"),
            LogContext{{QStringLiteral("requestedCount"), QString::number(distinct.size())}});
        return;
    }
    deleteThumbnailFiles(thumbnails);
    if (*removed > 0) {
        // Reads the list again right away instead of waiting for the observation, so the removed
        // records have normally left the memory list when this method returns.
        refreshRecords();
        DiagnosticLogger::shared().log(
            DiagnosticLogLevel::info, storeCategory, QStringLiteral("Capture history records removed"),
            LogContext{{QStringLiteral("recordCount"), QString::number(*removed)}});
    }
}

// ---- Changes to rows ----

int CaptureHistoryStore::updateFilePath(const QString& oldPath, const QString& newPath) {
    // Follows a moved or exported file: all readable rows with the old path get the new path and
    // name. Returns how many were changed, and 0 both when none matched and when the update
    // failed.
    auto pool = requireDatabase(QStringLiteral("update capture history file paths"));
    if (!pool)
        return 0;
    const QString oldName = lastComponent(oldPath);
    const QString newName = lastComponent(newPath);
    // The file there may be a new one (a recording exported out of the temporary folder): the row
    // takes its size; a file not there yet keeps the size it had.
    const std::optional<qint64> newSize = fileSizeFromAttributes(newPath, false);
    // Reading and writing share one block, so the rows written back are the ones just read through
    // the same connection.
    auto updated = pool->write<int>([&](DatabaseConnection& db) -> std::expected<int, DatabaseError> {
        auto records = fetchRecords(
            db, QStringLiteral("SELECT rowid, * FROM captureHistoryRecord WHERE filePath = ?"), {oldPath});
        if (!records)
            return std::unexpected(records.error());
        // Works on copies: the decoded list stays as read and gives the count at the end. Rows
        // that do not decode are not in it, so they keep the old path.
        for (CaptureHistoryRecord record : *records) {
            record.filePath = newPath;
            record.fileName = newName;
            if (newSize)
                record.fileSize = *newSize;
            if (auto r = db.execute(updateStatement, updateArguments(record)); !r)
                return std::unexpected(r.error());
        }
        return int(records->size());
    });
    if (!updated) {
        DiagnosticLogger::shared().logError(
            storeCategory, diagnostic(updated.error()),
            QStringLiteral("Capture history file path update after move failed"),
            LogContext{{QStringLiteral("oldFileName"), oldName}, {QStringLiteral("newFileName"), newName}});
        return 0;
    }
    if (*updated > 0)
        DiagnosticLogger::shared().log(DiagnosticLogLevel::info, storeCategory,
                                       QStringLiteral("Capture history file paths updated after move"),
                                       LogContext{{QStringLiteral("recordCount"), QString::number(*updated)},
                                                  {QStringLiteral("oldFileName"), oldName},
                                                  {QStringLiteral("newFileName"), newName}});
    return *updated;
}

// For a file whose content changed in place. Its rows get the new size and lose their thumbnail
// path; then the old thumbnails are deleted and listeners are told. Returns the identifiers of the
// rows concerned, empty when there are none or the update failed.
QList<QUuid> CaptureHistoryStore::markFileChanged(const QUrl& url) {
    auto pool = requireDatabase(QStringLiteral("mark capture history file changed"));
    if (!pool)
        return {};
    const QString path = url.toLocalFile();
    const QString name = lastComponent(path);
    // Read before the write block, so the disk access does not prolong it. If the file cannot be
    // read, the rows get size 0.
    const qint64 size = currentFileSize(path);
    auto marked =
        pool->write<QList<QUuid>>([&](DatabaseConnection& db) -> std::expected<QList<QUuid>, DatabaseError> {
            auto records = fetchRecords(
                db, QStringLiteral("SELECT rowid, * FROM captureHistoryRecord WHERE filePath = ?"), {path});
            if (!records)
                return std::unexpected(records.error());
            QList<QUuid> ids;
            for (CaptureHistoryRecord record : *records) {
                ids << record.id;
                record.fileName = name;
                record.fileSize = size;
                // The thumbnail shows the old content, so the row must stop pointing to it before
                // the file is deleted below.
                record.thumbnailPath.reset();
                if (auto r = db.execute(updateStatement, updateArguments(record)); !r)
                    return std::unexpected(r.error());
            }
            return ids;
        });
    if (!marked) {
        DiagnosticLogger::shared().logError(storeCategory, diagnostic(marked.error()),
                                            QStringLiteral("Capture history mark file changed failed"),
                                            LogContext{{QStringLiteral("fileName"), name}});
        return {};
    }
    // A file outside the history is no event: no thumbnail is deleted and no notification sent.
    if (marked->isEmpty())
        return {};
    // Deleted by identifier, not by stored path, and only now that the rows no longer refer to
    // them. Without a deleteThumbnail function the files stay.
    for (const QUuid& id : *marked)
        if (m_deps.deleteThumbnail)
            m_deps.deleteThumbnail(id);
    QVariantList recordIDs;
    for (const QUuid& id : *marked)
        recordIDs << QVariant::fromValue(id);
    // Sent last, so a receiver that reads the rows again finds the new size and no old thumbnail
    // path.
    m_deps.notificationCenter->post(
        captureHistoryFileDidChange, this,
        {{QStringLiteral("filePath"), path}, {QStringLiteral("recordIDs"), recordIDs}});
    DiagnosticLogger::shared().log(
        DiagnosticLogLevel::info, storeCategory,
        QStringLiteral("Capture history records marked stale after file change"),
        LogContext{{QStringLiteral("fileName"), name},
                   {QStringLiteral("recordCount"), QString::number(marked->size())}});
    return *marked;
}

// Passing no path clears the column. An identifier without a row changes nothing and is not
// reported as an error.
void CaptureHistoryStore::updateThumbnailPath(const QUuid& id, const std::optional<QString>& path) {
    auto pool = requireDatabase(QStringLiteral("update capture history thumbnail path"));
    if (!pool)
        return;
    auto updated = pool->writeTransaction([&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
        auto records =
            fetchRecords(db, QStringLiteral("SELECT rowid, * FROM captureHistoryRecord WHERE id = ?"),
                         {DatabaseValues::from(id)});
        if (!records)
            return std::unexpected(records.error());
        for (CaptureHistoryRecord record : *records) {
            record.thumbnailPath = path;
            if (auto r = db.execute(updateStatement, updateArguments(record)); !r)
                return r;
        }
        return {};
    });
    if (!updated)
        DiagnosticLogger::shared().logError(
            storeCategory, diagnostic(updated.error()),
            QStringLiteral("Capture history thumbnail path update failed"),
            LogContext{{QStringLiteral("recordId"), id.toString(QUuid::WithoutBraces).toUpper()}});
}

// Deletes rows by age and nothing else; their captures and thumbnails are left to the retention
// sweep. Values below 1 mean no age limit.
void CaptureHistoryStore::removeOlderThan(qint64 days) {
    if (days < 1)
        return;
    auto pool = requireDatabase(QStringLiteral("remove old capture history records"));
    if (!pool)
        return;
    // Whole seconds, no calendar: a day count beyond any real date keeps every row.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime earliest(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    // Compared before multiplying, so that days × 86400 cannot overflow. The sweep's prediction of
    // old rows uses the same arithmetic and has to change together with this.
    const qint64 maxDays = earliest.secsTo(now) / 86400;
    // For 7 days the cutoff is 604800 seconds before now. A row captured exactly at the cutoff
    // stays, because the comparison is strict.
    const QDateTime cutoff = days > maxDays ? earliest : now.addSecs(-days * 86400);
    auto deleted = pool->write<qint64>([&](DatabaseConnection& db) -> std::expected<qint64, DatabaseError> {
        // The cutoff goes through the same conversion as the stored dates, so both sides are
        // compared in one format.
        auto r = db.execute(QStringLiteral("DELETE FROM captureHistoryRecord WHERE capturedAt < ?"),
                            {DatabaseValues::from(cutoff)});
        if (!r)
            return std::unexpected(r.error());
        return db.changes();
    });
    if (!deleted) {
        DiagnosticLogger::shared().logError(storeCategory, diagnostic(deleted.error()),
                                            QStringLiteral("Capture history age retention failed"),
                                            LogContext{{QStringLiteral("days"), QString::number(days)}});
        return;
    }
    if (*deleted > 0)
        DiagnosticLogger::shared().log(
            DiagnosticLogLevel::info, storeCategory,
            QStringLiteral("Capture history age retention removed records"),
            LogContext{{QStringLiteral("days"), QString::number(days)},
                       {QStringLiteral("recordCount"), QString::number(*deleted)}});
}

// Deletes the oldest rows until maxCount are left; values below 1 mean no limit. Like the age
// limit it removes no files. It counts, picks the identifiers and deletes, and any failure ends it
// with one log line.
void CaptureHistoryStore::trimToMaxCount(qint64 maxCount) {
    if (maxCount < 1)
        return;
    auto pool = requireDatabase(QStringLiteral("trim capture history records"));
    if (!pool)
        return;
    const auto fail = [&](const DatabaseError& error) {
        DiagnosticLogger::shared().logError(
            storeCategory, diagnostic(error), QStringLiteral("Capture history count retention failed"),
            LogContext{{QStringLiteral("maxCount"), QString::number(maxCount)}});
    };
    // Counted by SQL, so rows that would not decode count towards the limit and can be trimmed
    // too.
    auto count = pool->read<qint64>([](DatabaseConnection& db) {
        return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM captureHistoryRecord"));
    });
    if (!count)
        return fail(count.error());
    if (maxCount >= *count)
        return;
    // The stored id values themselves, so that the delete matches them exactly.
    auto ids = pool->read<DatabaseArguments>(
        [&](DatabaseConnection& db) -> std::expected<DatabaseArguments, DatabaseError> {
            // With 105 rows and a maximum of 100 the limit is 5, and ascending dates put the 5
            // oldest first. The early return above makes sure the limit is at least 1, since
            // SQLite takes a negative LIMIT as no limit.
            auto rows = db.fetchAll(
                QStringLiteral("SELECT * FROM captureHistoryRecord ORDER BY capturedAt ASC LIMIT ?"),
                {qint64(*count - maxCount)});
            if (!rows)
                return std::unexpected(rows.error());
            DatabaseArguments values;
            for (const auto& row : *rows)
                if (const DatabaseValue* id = row.value(QStringLiteral("id")))
                    values.push_back(*id);
            return values;
        });
    if (!ids)
        return fail(ids.error());
    // One writeTransaction covers the whole batch. The first failing delete ends the loop, and its
    // error is the one logged.
    auto deleted = pool->writeTransaction([&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
        for (const DatabaseValue& id : *ids)
            if (auto r = db.execute(QStringLiteral("DELETE FROM captureHistoryRecord WHERE id = ?"), {id});
                !r)
                return r;
        return {};
    });
    if (!deleted)
        return fail(deleted.error());
    DiagnosticLogger::shared().log(DiagnosticLogLevel::info, storeCategory,
                                   QStringLiteral("Capture history count retention trimmed records"),
                                   LogContext{{QStringLiteral("maxCount"), QString::number(maxCount)},
                                              {QStringLiteral("recordCount"), QString::number(ids->size())}});
}
