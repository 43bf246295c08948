/*
 * Exercises a pool that closes its connections after a time without use, lets go of the SQLite
 * library and opens both again for the next request. The fixture opens such a pool on a temporary
 * file and creates one table; its count() and insert() are ordinary pool requests, so calling
 * either one reopens a closed pool. Tests therefore alternate requests with awaitIdleClose() and
 * look at the pool, the library and the files in between, before a request changes that state.
 */
#include "Platform/Database/DatabasePool.h"
#include "Platform/Database/SqliteModule.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/WaitUntil.h"

#include <random>

namespace {

// Searches the process's own memory map for the library. If the map cannot be read it answers
// true, so a test that expects the library to be gone fails instead of passing unchecked.
bool sqliteMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = maps.readAll();
    return text.contains("libsqlite3") || text.contains("zurivedizoduvu-sqlite");
}

// A pool whose connections close after a few milliseconds without use.
class DatabaseIdleCloseTest : public ::testing::Test {
protected:
    // Also called by a test body to start over with another fileName, so it must work when a pool
    // already exists.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        open(std::chrono::milliseconds(30));
        ASSERT_TRUE(pool->writeTransaction([](DatabaseConnection& db) {
            return db.execute(QStringLiteral("CREATE TABLE item (n INTEGER)"));
        }));
    }

    // Replaces the fixture's pool with one on the same file. The new pool is open before the
    // assignment drops the fixture's hold on the old one.
    void open(std::chrono::milliseconds idle) {
        auto opened = DatabasePool::open(path(), {.maximumReaderCount = 5, .idleCloseDelay = idle});
        ASSERT_TRUE(opened) << opened.error().localizedDescription().toStdString();
        pool = *opened;
    }

    QString path() const { return dir.filePath(fileName); }

    bool awaitIdleClose() {
        // Both conditions are needed: the first is about this pool, the second about the library,
        // whose state is shared by the whole process.
        return waitUntil([&] { return !pool->hasOpenConnections() && !SqliteModule::isLoaded(); });
    }

    std::expected<qint64, DatabaseError> count() {
        return pool->read<qint64>([](DatabaseConnection& db) {
            return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM item"));
        });
    }

    std::expected<void, DatabaseError> insert(qint64 n) {
        return pool->writeTransaction([&](DatabaseConnection& db) {
            return db.execute(QStringLiteral("INSERT INTO item VALUES (?)"), {n});
        });
    }

    // Declared before the pool and so destroyed after it: the directory still exists while the
    // pool closes its file.
    QTemporaryDir dir;
    QString fileName = QStringLiteral("idle.db");
    std::shared_ptr<DatabasePool> pool;
};

TEST_F(DatabaseIdleCloseTest, ClosesAndUnmapsSqliteWhenIdleAndReopensForTheNextReadAndWrite) {
    ASSERT_TRUE(insert(1));
    ASSERT_TRUE(awaitIdleClose());
    EXPECT_FALSE(sqliteMapped());
    // The log was checkpointed by the close: nothing is left open on the file.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal")));

    // This read is the request that reopens the pool, and it must find the row written before the
    // close.
    EXPECT_EQ(count().value(), 1);
    EXPECT_TRUE(SqliteModule::isLoaded());
    // A reopened reader is still read-only, and the file still in write-ahead-log mode.
    EXPECT_FALSE(pool->read<qint64>([](DatabaseConnection& db) -> std::expected<qint64, DatabaseError> {
        if (auto r = db.execute(QStringLiteral("INSERT INTO item VALUES (9)")); !r)
            return std::unexpected(r.error());
        return 0;
    }));
    // Closing once more makes the following insert the request that reopens, so the write path is
    // covered as well as the read path.
    ASSERT_TRUE(awaitIdleClose());

    ASSERT_TRUE(insert(2));
    auto journal = pool->read<QString>([](DatabaseConnection& db) -> std::expected<QString, DatabaseError> {
        auto row = db.fetchOne(QStringLiteral("PRAGMA journal_mode"));
        if (!row)
            return std::unexpected(row.error());
        return (*row)->text(QStringLiteral("journal_mode")).value_or(QString());
    });
    EXPECT_EQ(journal.value(), QStringLiteral("wal"));
    EXPECT_EQ(count().value(), 2);
    ASSERT_TRUE(awaitIdleClose());
    EXPECT_FALSE(sqliteMapped());
}

// Closing until needed does not wait for the idle delay, keeps a reader in use open, and leaves a
// pool that was asked to stay open alone.
TEST_F(DatabaseIdleCloseTest, ClosesAtOnceWhenToldUnlessAReaderIsInUse) {
    // With a delay of an hour, any close seen below must come from the explicit call and not from
    // the timer.
    open(std::chrono::hours(1));
    ASSERT_TRUE(insert(1));
    ASSERT_TRUE(pool->read<qint64>([&](DatabaseConnection& db) {
        // Called from inside a read, whose connection must survive: the query after it runs on
        // that same connection.
        pool->closeConnectionsUntilNeeded();
        EXPECT_TRUE(pool->hasOpenConnections());
        return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM item"));
    }));
    // The read has ended, so now everything closes before the call returns, and the checks below
    // need no waiting.
    pool->closeConnectionsUntilNeeded();
    EXPECT_FALSE(pool->hasOpenConnections());
    EXPECT_FALSE(sqliteMapped());
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal")));
    EXPECT_EQ(count().value(), 1);
    ASSERT_TRUE(insert(2));
    EXPECT_EQ(count().value(), 2);

    // A delay of zero means that the pool stays open, and then even the explicit call closes
    // nothing.
    open(std::chrono::milliseconds(0));
    ASSERT_TRUE(insert(3));
    pool->closeConnectionsUntilNeeded();
    EXPECT_TRUE(pool->hasOpenConnections());
}

TEST_F(DatabaseIdleCloseTest, AnObservationKeepsDeliveringAcrossACloseAndReopen) {
    QObject context;
    std::vector<qint64> seen;
    auto observation = pool->observe<qint64>(
        {QStringLiteral("item")},
        [](DatabaseConnection& db) { return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM item")); },
        [&](qint64 n) { seen.push_back(n); }, [](DatabaseError e) { FAIL() << e.message.toStdString(); },
        ObservationScheduling::immediate, &context);
    ASSERT_EQ(seen, std::vector<qint64>{0});
    // A live observation does not keep the connections open.
    ASSERT_TRUE(awaitIdleClose());
    ASSERT_TRUE(insert(1));
    // The insert reopened the pool, and its commit must still reach the observation registered
    // before the close.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2u; }));
    EXPECT_EQ(seen.back(), 1);
    EXPECT_TRUE(observation.isActive());

    // One registered while the pool is closed opens the writer for its first value.
    ASSERT_TRUE(awaitIdleClose());
    std::vector<qint64> late;
    auto second = pool->observe<qint64>(
        {QStringLiteral("item")},
        [](DatabaseConnection& db) { return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM item")); },
        [&](qint64 n) { late.push_back(n); }, [](DatabaseError e) { FAIL() << e.message.toStdString(); },
        ObservationScheduling::immediate, &context);
    // The value is there as soon as observe() returns, and it counts the row inserted before the
    // second close.
    EXPECT_EQ(late, std::vector<qint64>{1});
}

// Requests from several threads land before, during and after the closes: each one succeeds.
TEST_F(DatabaseIdleCloseTest, RequestsOnOtherThreadsNeverRaceAClose) {
    // The delay of 2 ms lies within the workers' random pauses of 0 to just under 6 ms, so some
    // requests find the pool open and others find it closing or closed.
    open(std::chrono::milliseconds(2));
    std::atomic<int> failures{0};
    std::mutex errorMutex;
    QString firstError;
    // The lock guards the text, which several threads could set at once. Only the first failure is
    // kept, because later ones may merely follow from it.
    const auto failed = [&](const DatabaseError& e) {
        std::lock_guard lock(errorMutex);
        if (failures++ == 0)
            firstError = e.localizedDescription();
    };
    std::atomic<bool> sawClosed{false};
    std::atomic<qint64> written{0};
    auto worker = [&](unsigned seed, bool writes) {
        std::mt19937 random(seed);
        for (int i = 0; i < 150; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
            if (writes) {
                if (auto w = insert(i))
                    ++written;
                else
                    failed(w.error());
            } else if (auto n = count(); !n) {
                failed(n.error());
            }
        }
    };
    std::atomic<bool> done{false};
    // Samples the library state about every 100 µs. Without proof that a close happened, the test
    // could pass with a pool that simply stayed open.
    std::thread watcher([&] {
        while (!done) {
            if (!SqliteModule::isLoaded())
                sawClosed = true;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    std::vector<std::thread> threads;
    threads.emplace_back(worker, 1u, true);
    for (unsigned seed = 2; seed < 4; ++seed)
        threads.emplace_back(worker, seed, false);
    for (auto& t : threads)
        t.join();
    // Set after the workers have ended, so the watcher covers their whole run; it is joined before
    // its finding is read.
    done = true;
    watcher.join();
    EXPECT_EQ(failures, 0) << firstError.toStdString();
    EXPECT_TRUE(sawClosed);
    // Each insert that reported success must have left exactly one row.
    EXPECT_EQ(count().value(), written.load());
}

// Spoils the file while the pool is closed and expects the next read and write to fail as a first
// open would, without creating or keeping anything.
TEST_F(DatabaseIdleCloseTest, AReopenThatFailsReportsTheErrorOfAFirstOpen) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> spoil;
    };
    const std::vector<Case> cases = {
        {"removed", [](const QString& file) { ASSERT_TRUE(QFile::remove(file)); }},
        {"replaced by something else",
         [](const QString& file) {
             // 8192 bytes of 'x' replace the whole content, so the file exists and can be read but
             // has no SQLite header.
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(8192, 'x'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // path() is built from fileName, so the name has to change before SetUp() opens a new pool
        // on it.
        fileName = QString::fromLatin1(c.name) + QStringLiteral(".db");
        SetUp();
        // The file may be spoilt only once the pool is closed; an open connection would go on
        // using the file it already has.
        ASSERT_TRUE(awaitIdleClose());
        c.spoil(path());
        // What a first open of the spoilt file says (a missing one a first open would create).
        const bool removed = !QFile::exists(path());
        // A first open would create a missing file and succeed, so there is no error to compare
        // with; that case expects SQLITE_CANTOPEN below.
        const auto firstOpen = removed ? std::optional<DatabaseError>() : DatabasePool::open(path()).error();

        const auto read = count();
        ASSERT_FALSE(read);
        const auto write = insert(1);
        ASSERT_FALSE(write);
        for (const DatabaseError& e : {read.error(), write.error()}) {
            EXPECT_EQ(e.kind, DatabaseError::Kind::sqlite);
            if (firstOpen) {
                EXPECT_EQ(e.code, firstOpen->code) << e.localizedDescription().toStdString();
                EXPECT_EQ(e.message, firstOpen->message);
            } else
                EXPECT_EQ(e.code, SQLITE_CANTOPEN) << e.localizedDescription().toStdString();
        }
        EXPECT_EQ(QFile::exists(path()), !removed); // no new empty database in its place
        // A failed reopen leaves neither a connection nor the library behind.
        EXPECT_FALSE(pool->hasOpenConnections());
        EXPECT_FALSE(SqliteModule::isLoaded());
    }
}

} // namespace
