/*
 * Serves writes through one connection and reads through a small set of reused ones, opened on
 * demand and closed after a spell without use. A request reserves its connection under the
 * matching mutex, runs its body in a transaction and stamps the time of use, which a background
 * thread compares with the idle delay. After a commit the names of the changed tables select the
 * observers, whose fetches run on the writer before its mutex is let go. Closing stops the
 * background thread first, then waits for the readers, then takes the writer.
 */
#include "DatabasePool.h"

#include "Platform/Foundation/MainThread.h"

#include <QScopeGuard>

DatabaseObservation::DatabaseObservation(std::shared_ptr<Core> core, std::weak_ptr<DatabasePool> pool)
    : m_core(std::move(core)), m_pool(std::move(pool)) {}

DatabaseObservation& DatabaseObservation::operator=(DatabaseObservation&& other) noexcept {
    if (this != &other) {
        // Without this the old core would stay registered with no handle left to end it.
        cancel();
        m_core = std::move(other.m_core);
        m_pool = std::move(other.m_pool);
    }
    return *this;
}

DatabaseObservation::~DatabaseObservation() {
    cancel();
}

void DatabaseObservation::cancel() {
    if (!m_core)
        return;
    // Set before the wait for the writer mutex below, so a value already posted to the main thread
    // is dropped at once.
    m_core->cancelled = true;
    if (auto pool = m_pool.lock())
        pool->unregisterObserver(m_core.get());
    m_core.reset();
}

DatabasePool::DatabasePool(QString path, Configuration configuration)
    : m_path(std::move(path)), m_configuration(configuration) {}

DatabasePool::~DatabasePool() {
    close();
}

std::expected<std::shared_ptr<DatabasePool>, DatabaseError> DatabasePool::open(const QString& path) {
    return open(path, Configuration());
}

std::expected<std::shared_ptr<DatabasePool>, DatabaseError> DatabasePool::open(const QString& path,
                                                                               Configuration configuration) {
    auto writer = DatabaseConnection::open(path, DatabaseConnection::Mode::writer);
    if (!writer)
        return std::unexpected(writer.error());
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<DatabasePool> pool(new DatabasePool(path, configuration));
    pool->m_writer = std::move(*writer);
    // The last use starts at 0, which would make the new writer look long idle to the thread
    // started below.
    pool->markUsed();
    if (configuration.idleCloseDelay.count() > 0) {
        pool->m_idleArmed = true;
        // The thread gets a plain pointer because a shared one would keep the pool alive for ever;
        // close(), also run by the destructor, joins it before the members go.
        pool->m_idleCloser = std::thread([p = pool.get()] { p->idleCloserLoop(); });
    }
    return pool;
}

void DatabasePool::markUsed() {
    m_lastUse = std::chrono::steady_clock::now().time_since_epoch().count();
}

void DatabasePool::armIdleClose() {
    {
        std::lock_guard lock(m_idleMutex);
        // When already armed, the closer needs no wake-up: it reads the last use again when its
        // wait ends.
        if (m_idleArmed)
            return;
        m_idleArmed = true;
    }
    m_idleWake.notify_all();
}

std::expected<void, DatabaseError> DatabasePool::openWriter() {
    if (m_writer)
        return {};
    // The database was made at the first open: one gone since then is an error, not a new empty one.
    auto writer = openConnection(DatabaseConnection::Mode::writer, DatabaseConnection::Creation::refused);
    if (!writer)
        return std::unexpected(writer.error());
    m_writer = std::move(*writer);
    armIdleClose();
    return {};
}

std::expected<std::unique_ptr<DatabaseConnection>, DatabaseError>
DatabasePool::openConnection(DatabaseConnection::Mode mode, DatabaseConnection::Creation creation) {
    // The first connection to a closed database rebuilds the log's index, and one opening beside it
    // would be told that the database is busy: one opens at a time.
    std::lock_guard lock(m_openMutex);
    return DatabaseConnection::open(m_path, mode, creation);
}

void DatabasePool::idleCloserLoop() {
    using Clock = std::chrono::steady_clock;
    const auto delay = m_configuration.idleCloseDelay;
    std::unique_lock lock(m_idleMutex);
    while (!m_idleStop) {
        if (!m_idleArmed) {
            m_idleWake.wait(lock);
            continue;
        }
        // Worked out afresh on each turn. With a delay of 10 s and a last use at 4 s it is due at
        // 14 s; a request ending at 9 s wakes nobody, but the wake-up at 14 s then finds 19 s and
        // waits on.
        const Clock::time_point due = Clock::time_point(Clock::duration(m_lastUse.load())) + delay;
        if (Clock::now() < due) {
            m_idleWake.wait_until(lock, due);
            continue;
        }
        // closeIfIdle() locks the writer, the readers and then this same mutex, so holding it here
        // would deadlock.
        lock.unlock();
        const bool closed = closeIfIdle(delay, true);
        lock.lock();
        // A request kept a connection past its due time; its end moves the last use on.
        if (!closed && !m_idleStop)
            m_idleWake.wait_for(lock, delay);
    }
}

void DatabasePool::closeConnectionsUntilNeeded() {
    // A write in progress is not waited for: the idle close comes after it.
    if (m_configuration.idleCloseDelay.count() > 0)
        closeIfIdle(std::chrono::milliseconds(0), false);
}

bool DatabasePool::closeIfIdle(std::chrono::milliseconds idleFor, bool waitForWriter) {
    std::unique_lock writer(m_writerMutex, std::defer_lock);
    if (waitForWriter)
        writer.lock();
    else if (!writer.try_lock())
        return false;
    std::lock_guard readers(m_readerMutex);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point lastUse(Clock::duration(m_lastUse.load()));
    // Tested under both locks, since a request may have come in after the caller looked at the
    // clock. An idleFor of 0 leaves only the closed and reader tests.
    if (m_closed || m_readersInUse > 0 || Clock::now() - lastUse < idleFor)
        return false;
    // With no reader in use, every counted one is in this list, so the count can drop straight to
    // 0.
    m_idleReaders.clear();
    m_readerCount = 0;
    // The writer goes last: closing the last connection checkpoints the log into the database.
    m_writer.reset();
    std::lock_guard idle(m_idleMutex);
    // Done with the writer and reader mutexes still held: a connection opened after this close
    // arms the closer later, and that is not overwritten here.
    m_idleArmed = false;
    return true;
}

bool DatabasePool::hasOpenConnections() {
    std::lock_guard writer(m_writerMutex);
    std::lock_guard readers(m_readerMutex);
    return m_writer || m_readerCount > 0;
}

std::expected<void, DatabaseError> DatabasePool::writeTransaction(const Body& body) {
    // Held until the observers' fetches have run as well. The mutex is not recursive, so a body
    // must not start another write on the same pool.
    std::lock_guard lock(m_writerMutex);
    if (m_closed)
        return std::unexpected(DatabaseError::closed());
    // Declared after the lock and so destroyed before it: the stamp is set while the writer is
    // still held, on failures too.
    const auto used = qScopeGuard([this] { markUsed(); });
    if (auto opened = openWriter(); !opened)
        return std::unexpected(opened.error());
    DatabaseConnection& db = *m_writer;
    // Drops names left by earlier statements, so that observers hear of this transaction's changes
    // only.
    db.takeChangedTables();
    // IMMEDIATE takes SQLite's write lock now, so a busy database is reported before the body runs
    // rather than halfway through it.
    if (auto begin = db.execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION")); !begin)
        return std::unexpected(begin.error());
    auto result = body(db);
    if (result) {
        if (auto commit = db.execute(QStringLiteral("COMMIT TRANSACTION")); !commit)
            result = std::unexpected(commit.error());
    }
    if (!result) {
        // SQLite ends the transaction itself on some errors, and a ROLLBACK without one would
        // fail.
        if (db.isInTransaction())
            (void)db.execute(QStringLiteral("ROLLBACK TRANSACTION"));
        // The hook recorded these tables as the rows changed, but the changes were undone.
        db.takeChangedTables();
        return result;
    }
    notifyObservers(db.takeChangedTables());
    return {};
}

std::expected<void, DatabaseError> DatabasePool::readSnapshot(const Body& body) {
    std::unique_ptr<DatabaseConnection> reader;
    {
        std::unique_lock lock(m_readerMutex);
        while (true) {
            // Checked on every turn, because the pool may be closed while this thread waits for a
            // reader.
            if (m_closed)
                return std::unexpected(DatabaseError::closed());
            if (!m_idleReaders.empty()) {
                reader = std::move(m_idleReaders.back());
                m_idleReaders.pop_back();
                break;
            }
            // A configured maximum of 0 or less still gives one reader; otherwise a read would
            // wait for ever. With 5, a sixth simultaneous read waits until one is returned.
            if (m_readerCount < std::max(1, m_configuration.maximumReaderCount)) {
                ++m_readerCount; // reserved; opened outside the lock
                break;
            }
            m_readerAvailable.wait(lock);
        }
        // Counted before the lock is let go, so neither an idle close nor close() overlooks this
        // reader while it is being opened.
        ++m_readersInUse;
    }
    if (!reader) {
        auto opened = openConnection(DatabaseConnection::Mode::reader, DatabaseConnection::Creation::refused);
        if (!opened) {
            std::lock_guard lock(m_readerMutex);
            // Gives the reserved place back, so that a waiting read can try to open a connection
            // in its turn.
            --m_readerCount;
            --m_readersInUse;
            markUsed();
            m_readerAvailable.notify_all();
            return std::unexpected(opened.error());
        }
        reader = std::move(*opened);
        armIdleClose();
    }
    std::expected<void, DatabaseError> result = reader->execute(QStringLiteral("BEGIN DEFERRED TRANSACTION"));
    if (result) {
        // The COMMIT after it runs even when the body failed: it only ends the snapshot, so that
        // the reader can be used again.
        result = body(*reader);
        (void)reader->execute(QStringLiteral("COMMIT TRANSACTION"));
    }
    {
        std::lock_guard lock(m_readerMutex);
        --m_readersInUse;
        markUsed();
        // close() is waiting for the readers in use; this one is destroyed under the lock, and
        // thus before close() goes on to the writer.
        if (m_closed) {
            --m_readerCount;
            reader.reset();
        } else {
            m_idleReaders.push_back(std::move(reader));
        }
        m_readerAvailable.notify_all();
    }
    return result;
}

void DatabasePool::notifyObservers(const QSet<QString>& changed) {
    if (changed.isEmpty())
        return;
    // Copy: a delivery may not come back here, but an observer may be cancelled meanwhile.
    const auto observers = m_observers;
    for (const auto& core : observers) {
        if (core->cancelled || !core->tables.intersects(changed))
            continue;
        // The writer mutex is still held, so each fetch sees the state of this commit with no
        // later write of the pool mixed in.
        core->fetchAndDeliver(*m_writer);
    }
}

std::expected<void, DatabaseError>
DatabasePool::registerObserver(const std::shared_ptr<DatabaseObservation::Core>& core,
                               const Body& initialFetch) {
    std::lock_guard lock(m_writerMutex);
    if (m_closed)
        return std::unexpected(DatabaseError::closed());
    const auto used = qScopeGuard([this] { markUsed(); });
    if (auto opened = openWriter(); !opened)
        return std::unexpected(opened.error());
    // Registered and first fetched under one hold of the mutex: no commit can fall between the two
    // and go unnoticed.
    m_observers.push_back(core);
    return initialFetch(*m_writer);
}

void DatabasePool::unregisterObserver(const DatabaseObservation::Core* core) {
    // Waits for a running write and its fetches, so an observation must not be cancelled from
    // inside one of them.
    std::lock_guard lock(m_writerMutex);
    std::erase_if(m_observers, [core](const auto& c) { return c.get() == core; });
}

void DatabasePool::deliver(QObject* context, std::function<void()> fn) {
    // A context that is null, or whose QPointer was cleared by its destruction, drops the value.
    if (context)
        MainThread::async(context, std::move(fn));
}

void DatabasePool::close() {
    std::thread closer;
    {
        std::lock_guard lock(m_idleMutex);
        m_idleStop = true;
        // Moved out under the lock, so a repeated close() finds no thread to join.
        closer = std::move(m_idleCloser);
    }
    m_idleWake.notify_all();
    // Joined with no mutex held, because the thread may need all three to finish an idle close.
    if (closer.joinable())
        closer.join();
    {
        std::unique_lock lock(m_readerMutex);
        // Set under the reader mutex, so a read cannot check the flag, miss the change and then go
        // to sleep.
        m_closed = true;
        m_readerAvailable.wait(lock, [this] { return m_readersInUse == 0; });
        m_idleReaders.clear();
        m_readerCount = 0;
        // Wakes the reads still waiting for a connection; they find the pool closed and return
        // that error.
        m_readerAvailable.notify_all();
    }
    std::lock_guard lock(m_writerMutex);
    // Values posted but not yet delivered check this flag and are dropped.
    for (auto& core : m_observers)
        core->cancelled = true;
    m_observers.clear();
    // The writer goes last: closing the last connection checkpoints the log into the database.
    m_writer.reset();
}
