#pragma once

#include "DatabaseConnection.h"
#include "DatabaseError.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class DatabasePool;

// How an observation hands its values to the main thread.
enum class ObservationScheduling {
    // Every value, the first included, arrives at a later turn of the main thread's event loop.
    async,
    // The first value is fetched and delivered during observe() (called on the main thread);
    // later values arrive as with async.
    immediate,
};

// Keeps an observation alive; destroying or cancelling it stops every later delivery.
class DatabaseObservation {
public:
    struct Core {
        QSet<QString> tables;
        std::function<void(DatabaseConnection&)> fetchAndDeliver; // runs under the writer lock
        std::atomic<bool> cancelled{false};
    };

    DatabaseObservation() = default;
    DatabaseObservation(std::shared_ptr<Core> core, std::weak_ptr<DatabasePool> pool);
    DatabaseObservation(DatabaseObservation&&) noexcept = default;
    DatabaseObservation& operator=(DatabaseObservation&& other) noexcept;
    ~DatabaseObservation();

    void cancel();
    bool isActive() const { return m_core && !m_core->cancelled; }

private:
    std::shared_ptr<Core> m_core;
    std::weak_ptr<DatabasePool> m_pool;
};

// The database in write-ahead-log mode: one writer connection behind a mutex and a few reader
// connections that run beside it. Writes are transactions; after each commit that changed an
// observed table the observation's request runs again and its value is delivered on the main thread.
// Connections that no request has used for a while are closed (and SQLite with the last of them);
// the next request opens them again, and observations stay registered meanwhile.
class DatabasePool : public std::enable_shared_from_this<DatabasePool> {
public:
    struct Configuration {
        int maximumReaderCount = 5;
        // How long the connections stay open after their last use; zero keeps them open.
        std::chrono::milliseconds idleCloseDelay{10000};
    };

    static std::expected<std::shared_ptr<DatabasePool>, DatabaseError> open(const QString& path);
    static std::expected<std::shared_ptr<DatabasePool>, DatabaseError> open(const QString& path,
                                                                            Configuration configuration);
    ~DatabasePool();
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    QString path() const { return m_path; }

    using Body = std::function<std::expected<void, DatabaseError>(DatabaseConnection&)>;

    // One transaction of the writer: committed when the body succeeds, rolled back otherwise.
    template <typename T>
    std::expected<T, DatabaseError>
    write(const std::function<std::expected<T, DatabaseError>(DatabaseConnection&)>& body) {
        return collect<T>(body, [this](const Body& b) { return writeTransaction(b); });
    }
    std::expected<void, DatabaseError> writeTransaction(const Body& body);

    // A read in its own snapshot on one of the readers.
    template <typename T>
    std::expected<T, DatabaseError>
    read(const std::function<std::expected<T, DatabaseError>(DatabaseConnection&)>& body) {
        return collect<T>(body, [this](const Body& b) { return readSnapshot(b); });
    }
    std::expected<void, DatabaseError> readSnapshot(const Body& body);

    // Observes the tables: `fetch` runs after every commit that changed one of them and its value goes
    // to `onChange` on the main thread, in commit order. A failing fetch goes to `onError` and ends the
    // observation. Deliveries stop when `context` is destroyed.
    template <typename T>
    DatabaseObservation
    observe(QSet<QString> tables, std::function<std::expected<T, DatabaseError>(DatabaseConnection&)> fetch,
            std::function<void(T)> onChange, const std::function<void(DatabaseError)>& onError,
            ObservationScheduling scheduling, QObject* context);

    // Closes every connection (waiting for those in use) and refuses all later work.
    void close();
    bool isClosed() const { return m_closed; }
    // Whether the writer or a reader is open (false while closed for idleness), for the checks.
    bool hasOpenConnections();
    // Closes the connections (and SQLite) now rather than after the idle delay, unless a request is
    // using one; the next request opens them again. For a use that is known to be the last for a while.
    void closeConnectionsUntilNeeded();

private:
    // Runs a body that yields a value through a runner that takes value-less bodies.
    template <typename T, typename Runner>
    static std::expected<T, DatabaseError>
    collect(const std::function<std::expected<T, DatabaseError>(DatabaseConnection&)>& body, Runner run) {
        std::optional<T> result;
        auto done = run([&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
            auto r = body(db);
            if (!r)
                return std::unexpected(r.error());
            result.emplace(std::move(*r));
            return {};
        });
        if (!done)
            return std::unexpected(done.error());
        return std::move(*result);
    }

    explicit DatabasePool(QString path, Configuration configuration);
    std::expected<std::unique_ptr<DatabaseConnection>, DatabaseError>
    openConnection(DatabaseConnection::Mode mode, DatabaseConnection::Creation creation);
    // Under the writer lock: reopens the writer after an idle close.
    std::expected<void, DatabaseError> openWriter();
    // Called before the lock of the connection used is let go.
    void markUsed();
    // A connection was opened: the idle closer starts counting.
    void armIdleClose();
    void idleCloserLoop();
    // Closes the connections when none has been used for `idleFor` and no reader is in use; a writer
    // in use is waited for or, without `waitForWriter`, keeps them open.
    bool closeIfIdle(std::chrono::milliseconds idleFor, bool waitForWriter);
    void notifyObservers(const QSet<QString>& changed);
    std::expected<void, DatabaseError>
    registerObserver(const std::shared_ptr<DatabaseObservation::Core>& core, const Body& initialFetch);
    void unregisterObserver(const DatabaseObservation::Core* core);
    static void deliver(QObject* context, std::function<void()> fn);
    friend class DatabaseObservation;

    QString m_path;
    Configuration m_configuration;
    std::atomic<bool> m_closed{false};

    std::mutex m_writerMutex;
    std::unique_ptr<DatabaseConnection> m_writer;
    std::vector<std::shared_ptr<DatabaseObservation::Core>> m_observers; // guarded by the writer mutex

    std::mutex m_readerMutex;
    std::condition_variable m_readerAvailable;
    std::vector<std::unique_ptr<DatabaseConnection>> m_idleReaders;
    int m_readerCount = 0;
    int m_readersInUse = 0;

    // Lock order: writer, readers, idle; writer, open.
    std::mutex m_openMutex;
    std::atomic<std::chrono::steady_clock::rep> m_lastUse{0};
    std::mutex m_idleMutex;
    std::condition_variable m_idleWake;
    bool m_idleArmed = false;
    bool m_idleStop = false;
    std::thread m_idleCloser;
};

template <typename T>
DatabaseObservation
DatabasePool::observe(QSet<QString> tables,
                      std::function<std::expected<T, DatabaseError>(DatabaseConnection&)> fetch,
                      std::function<void(T)> onChange, const std::function<void(DatabaseError)>& onError,
                      ObservationScheduling scheduling, QObject* contextObject) {
    auto core = std::make_shared<DatabaseObservation::Core>();
    core->tables = std::move(tables);
    QPointer<QObject> context(contextObject);
    std::weak_ptr<DatabaseObservation::Core> weakCore = core;
    // Each fetch happens under the writer lock right after its commit, so values are posted in order.
    auto fetchAndPost = [fetch, onChange, onError, context, weakCore](DatabaseConnection& db) {
        auto value = fetch(db);
        auto alive = weakCore.lock();
        if (!alive || alive->cancelled)
            return;
        if (!value) {
            alive->cancelled = true;
            deliver(context, [onError, error = value.error()] { onError(error); });
            return;
        }
        deliver(context, [onChange, weakCore, v = std::move(*value)]() mutable {
            auto c = weakCore.lock();
            if (c && !c->cancelled)
                onChange(std::move(v));
        });
    };
    core->fetchAndDeliver = fetchAndPost;

    std::optional<T> first;
    std::optional<DatabaseError> firstError;
    auto registered =
        registerObserver(core, [&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
            if (scheduling == ObservationScheduling::async) {
                fetchAndPost(db);
                return {};
            }
            auto value = fetch(db);
            if (!value)
                firstError = value.error();
            else
                first.emplace(std::move(*value));
            return {};
        });
    if (!registered) {
        firstError = registered.error();
    }
    if (firstError) {
        core->cancelled = true;
        if (scheduling == ObservationScheduling::immediate)
            onError(*firstError);
        else
            deliver(context, [onError, error = *firstError] { onError(error); });
    } else if (first) {
        onChange(std::move(*first));
    }
    return DatabaseObservation(core, weak_from_this());
}
