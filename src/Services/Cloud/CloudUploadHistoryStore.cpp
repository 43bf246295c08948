/*
 * Keeps an in-memory list of upload records in step with a database table. Writers change just the
 * table; the list is replaced in the observation callback, which then emits `recordsChanged`. Each
 * write goes through `write`, which finds an open pool, makes sure the observation runs on it and
 * then runs the statement in a transaction. A pool closed by a reset is replaced at the next write
 * or call to `startObservation`, so the store recovers without being rebuilt.
 */
#include "CloudUploadHistoryStore.h"

#include "CloudLog.h"
#include "Services/History/DatabaseManager.h"

namespace {

const CloudLog& storeLog() {
    static const CloudLog instance(QStringLiteral("CloudUploadHistoryStore"));
    return instance;
}

const QString selectAll = QStringLiteral("SELECT * FROM cloudUploadRecord ORDER BY uploadedAt DESC");

// One row that cannot be decoded fails the whole read, so a caller gets a complete list or an
// error, not a list with gaps.
std::expected<QList<CloudUploadRecord>, DatabaseError> fetchAll(DatabaseConnection& db) {
    auto rows = db.fetchAll(selectAll);
    if (!rows)
        return std::unexpected(rows.error());
    QList<CloudUploadRecord> records;
    for (const auto& row : *rows) {
        auto record = CloudUploadRecord::fromRow(row);
        if (!record)
            return std::unexpected(record.error());
        records.append(std::move(*record));
    }
    return records;
}

} // namespace

// An empty provider is treated like a failed one. Failure here is not final: `startObservation`
// and later writes ask the provider again through `resolveDatabasePool`.
CloudUploadHistoryStore::CloudUploadHistoryStore(PoolProvider prepareDatabase, QObject* parent)
    : QObject(parent), m_prepareDatabase(std::move(prepareDatabase)) {
    if (auto pool = m_prepareDatabase ? m_prepareDatabase() : std::unexpected(DatabaseInitializationError{}))
        m_dbPool = *pool;
    else
        storeLog().error(QStringLiteral("Cloud upload history disabled; database unavailable: %1")
                             .arg(pool.error().localizedDescription()));
    startObservation();
}

// Members are destroyed in reverse order of declaration, so the observation ends before the store
// lets go of its pool and its list.
CloudUploadHistoryStore::~CloudUploadHistoryStore() = default;

// Created on first use and not destroyed afterwards, so references to it stay valid until the
// process ends.
CloudUploadHistoryStore& CloudUploadHistoryStore::shared() {
    static CloudUploadHistoryStore* store = new CloudUploadHistoryStore(
        []() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
            auto manager = DatabaseManager::prepare();
            if (!manager)
                return std::unexpected(manager.error());
            return (*manager)->dbPool();
        });
    return *store;
}

// Returns the cached pool while it is open, otherwise asks the provider for a new one. Null means
// none could be had; that is already logged under `operation`, so callers just stop.
std::shared_ptr<DatabasePool> CloudUploadHistoryStore::resolveDatabasePool(const QString& operation) {
    if (m_dbPool && !m_dbPool->isClosed())
        return m_dbPool;
    if (m_dbPool) {
        // A database reset closed the pool: ask for the new one and observe it afresh.
        m_dbPool.reset();
        // Dropping the old observation matters as much as dropping the pool: `startObservation`
        // returns early while one is held, and the list would stay tied to the closed pool.
        m_cancellable.reset();
    }
    auto pool = m_prepareDatabase ? m_prepareDatabase() : std::unexpected(DatabaseInitializationError{});
    if (!pool) {
        storeLog().error(QStringLiteral("Skipped %1; database unavailable: %2")
                             .arg(operation, pool.error().localizedDescription()));
        return nullptr;
    }
    m_dbPool = *pool;
    return m_dbPool;
}

// Does nothing while an observation is held, so it can be called before each write. If no pool is
// available, a later call tries again.
void CloudUploadHistoryStore::startObservation() {
    if (m_cancellable)
        return;
    auto pool = resolveDatabasePool(QStringLiteral("start observation"));
    if (!pool)
        return;
    // The callback holds a guarded pointer, which turns null when the store is destroyed, so a
    // late delivery is dropped.
    QPointer<CloudUploadHistoryStore> self(this);
    m_cancellable.emplace(pool->observe<QList<CloudUploadRecord>>(
        {CloudUploadRecord::databaseTableName}, fetchAll,
        [self](QList<CloudUploadRecord> records) {
            if (!self)
                return;
            self->m_records = std::move(records);
            Q_EMIT self->recordsChanged();
        },
        [](const DatabaseError& error) {
            storeLog().error(
                QStringLiteral("Database observation error: %1").arg(error.localizedDescription()));
        },
        ObservationScheduling::immediate, this));
}

// Shared path of the modifying methods. `operation` names the work when no pool is available;
// `failureMessage` needs a %1 for the error text of a failed transaction.
std::expected<void, DatabaseError> CloudUploadHistoryStore::write(
    const QString& operation, const QString& failureMessage,
    const std::function<std::expected<void, DatabaseError>(DatabaseConnection&)>& body) {
    auto pool = resolveDatabasePool(operation);
    if (!pool)
        return std::unexpected(DatabaseError::closed());
    // Comes after the pool is resolved, since resolving may have dropped the observation. Starting
    // it before the transaction means the change about to be made is observed.
    startObservation();
    auto done = pool->writeTransaction(body);
    if (!done)
        storeLog().error(failureMessage.arg(done.error().localizedDescription()));
    return done;
}

void CloudUploadHistoryStore::add(const CloudUploadRecord& record) {
    bool added = false;
    write(QStringLiteral("add upload record"), QStringLiteral("Failed to add upload record: %1"),
          [&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
              auto done =
                  db.execute(QStringLiteral("INSERT INTO cloudUploadRecord (id, fileName, publicURL, key, "
                                            "fileSize, uploadedAt, providerType, expireTime, contentType) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             record.databaseValues());
              added = bool(done);
              return done;
          });
    if (added)
        storeLog().info(QStringLiteral("Upload record added: %1").arg(record.fileName));
}

void CloudUploadHistoryStore::remove(const QUuid& id) {
    write(QStringLiteral("remove upload record"), QStringLiteral("Failed to remove upload record: %1"),
          [&](DatabaseConnection& db) {
              return db.execute(QStringLiteral("DELETE FROM cloudUploadRecord WHERE id = ?"),
                                {DatabaseValues::from(id)});
          });
}

// All ids are deleted in one transaction, and the first failing statement ends the loop with its
// error. An empty list returns before a pool is requested.
void CloudUploadHistoryStore::remove(const QList<QUuid>& ids) {
    if (ids.isEmpty())
        return;
    write(QStringLiteral("remove upload records"), QStringLiteral("Failed to remove upload records: %1"),
          [&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
              for (const QUuid& id : ids)
                  if (auto done = db.execute(QStringLiteral("DELETE FROM cloudUploadRecord WHERE id = ?"),
                                             {DatabaseValues::from(id)});
                      !done)
                      return done;
              return {};
          });
}

void CloudUploadHistoryStore::removeByKey(const QString& key) {
    qint64 removed = 0;
    write(QStringLiteral("remove upload record by key"), QStringLiteral("Failed to remove record by key: %1"),
          [&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
              auto done = db.execute(QStringLiteral("DELETE FROM cloudUploadRecord WHERE key = ?"),
                                     {DatabaseValues::from(key)});
              // The count belongs to the last statement on this connection, so it is read here,
              // right after the DELETE. It stays 0 when no row had the key, and then nothing is
              // logged below.
              if (done)
                  removed = db.changes();
              return done;
          });
    if (removed > 0)
        storeLog().info(QStringLiteral("Removed overwritten record for key: %1").arg(key));
}

std::expected<void, DatabaseError> CloudUploadHistoryStore::removeAll() {
    return write(
        QStringLiteral("remove all upload records"), QStringLiteral("Failed to remove all records: %1"),
        [](DatabaseConnection& db) { return db.execute(QStringLiteral("DELETE FROM cloudUploadRecord")); });
}
