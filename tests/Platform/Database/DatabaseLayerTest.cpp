/*
 * Tests the database layer from single values up to a killed process. Most tests use a fixture
 * with a fresh file and one `item` table; writes go through writeTransaction, which commits when
 * the block succeeds and rolls back when it returns an error, and reads go through read-only
 * connections. Observations get their values through the event loop, so those tests wait with
 * waitUntil or processEvents before checking. The crash test runs a separate writer program, kills
 * it and checks what the file still holds.
 */
#include "Platform/Database/DatabaseMigrator.h"
#include "Platform/Database/DatabasePool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/WaitUntil.h"

namespace {

class DatabaseLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        auto opened = DatabasePool::open(dir.filePath(QStringLiteral("test.db")));
        ASSERT_TRUE(opened) << opened.error().localizedDescription().toStdString();
        pool = *opened;
        ASSERT_TRUE(pool->writeTransaction([](DatabaseConnection& db) {
            return db.execute(QStringLiteral("CREATE TABLE item (id TEXT PRIMARY KEY NOT NULL, name TEXT, "
                                             "at DATETIME, size INTEGER, ratio DOUBLE, flag BOOLEAN)"));
        }));
    }

    // An error becomes -1, which no comparison expects, so a failed query cannot pass for an empty
    // table.
    qint64 count() {
        return pool
            ->read<qint64>([](DatabaseConnection& db) {
                return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM item"));
            })
            .value_or(-1);
    }

    // A new UUID for each row keeps the primary key from ever being the reason for a failure.
    std::expected<void, DatabaseError> insert(const QString& name) {
        return pool->writeTransaction([&](DatabaseConnection& db) {
            return db.execute(QStringLiteral("INSERT INTO item (id, name) VALUES (?, ?)"),
                              {DatabaseValues::from(QUuid::createUuid()), name});
        });
    }

    // Declared before the pool, so the pool is destroyed first and its directory is still there
    // while it closes.
    QTemporaryDir dir;
    std::shared_ptr<DatabasePool> pool;
};

TEST_F(DatabaseLayerTest, ValuesRoundTripInTheirStoredForms) {
    const QUuid id = QUuid::createUuid();
    // A leap day with 7 milliseconds: the stored text has to pad them to ".007", since ".7" would
    // mean 700.
    const QDateTime at(QDate(2024, 2, 29), QTime(23, 59, 58, 7), Qt::UTC);
    // A name that would break a statement built from text stays a plain value.
    const QString name = QStringLiteral("x'); DROP TABLE item; --");
    ASSERT_TRUE(pool->writeTransaction([&](DatabaseConnection& db) {
        // 1 << 40 does not fit in 32 bits, so a narrowed integer anywhere on the way would show.
        return db.execute(QStringLiteral("INSERT INTO item VALUES (?, ?, ?, ?, ?, ?)"),
                          {DatabaseValues::from(id), name, DatabaseValues::from(at),
                           DatabaseValues::from(qint64(1) << 40), DatabaseValues::from(0.25),
                           DatabaseValues::from(true)});
    }));
    auto raw = pool->read<std::optional<DatabaseRow>>([](DatabaseConnection& db) {
        // Looks at the stored form first, without the typed readers: the UUID is a blob of 16
        // bytes, the date is text and the flag is 1.
        return db.fetchOne(QStringLiteral("SELECT typeof(id) AS t, length(id) AS n, at, flag FROM item"));
    });
    ASSERT_TRUE(raw && *raw);
    EXPECT_EQ((*raw)->text(QStringLiteral("t")).value(), QStringLiteral("blob"));
    EXPECT_EQ((*raw)->int64(QStringLiteral("n")).value(), 16);
    EXPECT_EQ((*raw)->text(QStringLiteral("at")).value(), QStringLiteral("2024-02-29 23:59:58.007"));
    EXPECT_EQ((*raw)->int64(QStringLiteral("flag")).value(), 1);

    auto row = pool->read<std::optional<DatabaseRow>>(
        [](DatabaseConnection& db) { return db.fetchOne(QStringLiteral("SELECT * FROM item")); });
    // Two layers are checked: the outer one says whether the query succeeded, the inner one
    // whether it found a row.
    ASSERT_TRUE(row && *row);
    const DatabaseRow& r = **row;
    EXPECT_EQ(r.uuid(QStringLiteral("id")).value(), id);
    EXPECT_EQ(r.text(QStringLiteral("name")).value(), name);
    EXPECT_EQ(r.date(QStringLiteral("at")).value(), at);
    EXPECT_EQ(r.int64(QStringLiteral("size")).value(), qint64(1) << 40);
    EXPECT_EQ(r.real(QStringLiteral("ratio")).value(), 0.25);
    EXPECT_TRUE(r.boolean(QStringLiteral("flag")).value());
    EXPECT_EQ(count(), 1);
}

// SQLite column types are mere preferences, so text such as 'big' stays text in an INTEGER column.
// The typed readers have to refuse it themselves.
TEST_F(DatabaseLayerTest, ReadersRefuseMissingNullAndMismatchedValues) {
    ASSERT_TRUE(pool->writeTransaction([](DatabaseConnection& db) {
        return db.execute(QStringLiteral(
            "INSERT INTO item (id, name, at, size) VALUES ('not-a-uuid', NULL, 'soon', 'big')"));
    }));
    auto row = pool->read<std::optional<DatabaseRow>>(
        [](DatabaseConnection& db) { return db.fetchOne(QStringLiteral("SELECT * FROM item")); });
    ASSERT_TRUE(row && *row);
    const DatabaseRow& r = **row;
    EXPECT_FALSE(r.uuid(QStringLiteral("id")));
    EXPECT_FALSE(r.text(QStringLiteral("name")));
    // NULL is an error for text() but a valid empty answer for optionalText().
    EXPECT_EQ(r.optionalText(QStringLiteral("name")).value(), std::nullopt);
    EXPECT_FALSE(r.date(QStringLiteral("at")));
    EXPECT_FALSE(r.int64(QStringLiteral("size")));
    // Optional allows for NULL only; a value of the wrong type is still an error and does not turn
    // into an empty answer.
    EXPECT_FALSE(r.optionalInt64(QStringLiteral("size")));
    // A column that the row does not have is reported as a decoding error.
    EXPECT_FALSE(r.text(QStringLiteral("nope")));
    EXPECT_EQ(r.text(QStringLiteral("nope")).error().kind, DatabaseError::Kind::decoding);
}

// A date stored as seconds is read only within the years the text form holds, so that writing it
// back as text never makes a row that does not read back (a fuzz finding: seconds past year 9999).
TEST(DatabaseValuesTest, NumericDatesStayWithinTheYearsOfTheTextForm) {
    // The row is put together by hand, so no database is needed to feed the reader a number.
    const auto columns = std::make_shared<const QStringList>(QStringList{QStringLiteral("at")});
    // The limits are tested on both sides: 253402300799 is the last second of year 9999 and
    // -62135596800 the first of year 1, and one second beyond either is refused.
    const struct {
        double seconds;
        bool read;
    } cases[] = {{0, true},
                 {253402300799.0, true},
                 {253402300800.0, false},
                 {-62135596800.0, true},
                 {-62135596801.0, false},
                 {1e11, true},
                 {1e12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const DatabaseRow row(columns, {DatabaseValue{c.seconds}});
        const auto date = row.date(QStringLiteral("at"));
        ASSERT_EQ(date.has_value(), c.read);
        if (date) {
            // Formatting and parsing an accepted date must give the same moment again, including
            // at both limits.
            EXPECT_EQ(DatabaseValues::parseDate(DatabaseValues::formatDate(*date)), *date);
        }
    }
}

TEST(DatabaseValuesTest, ParsesTheDateFormsAndRejectsOthers) {
    // Missing time parts count as zero. A fraction is read as a decimal, so ".5" is 500 ms, and
    // digits beyond milliseconds are cut off: ".123456" gives 123. A day that does not exist, a
    // one-digit hour and a point without digits are refused rather than corrected.
    const struct {
        const char* text;
        std::optional<QDateTime> expected;
    } cases[] = {
        {"2023-05-06", QDateTime(QDate(2023, 5, 6), QTime(0, 0), Qt::UTC)},
        {"2023-05-06 07:08", QDateTime(QDate(2023, 5, 6), QTime(7, 8), Qt::UTC)},
        {"2023-05-06T07:08:09", QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::UTC)},
        {"2023-05-06 07:08:09.5", QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9, 500), Qt::UTC)},
        {"2023-05-06 07:08:09.123456", QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9, 123), Qt::UTC)},
        {"2023-02-30", std::nullopt},
        {"2023-05-06 7:08", std::nullopt},
        {"06/05/2023", std::nullopt},
        {"", std::nullopt},
        {"2023-05-06 07:08:09.", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseValues::parseDate(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST_F(DatabaseLayerTest, StatementsTakeOnlyBoundValuesAndOneStatementAtATime) {
    auto twoStatements = pool->writeTransaction([](DatabaseConnection& db) {
        // The text is refused as a whole: the second statement is neither run nor silently
        // dropped.
        return db.execute(QStringLiteral("DELETE FROM item; DROP TABLE item"));
    });
    EXPECT_FALSE(twoStatements);
    auto wrongCount = pool->writeTransaction([](DatabaseConnection& db) {
        // One placeholder and no values: the mismatch is an error and the missing value is not
        // taken as NULL.
        return db.execute(QStringLiteral("INSERT INTO item (id) VALUES (?)"), {});
    });
    EXPECT_FALSE(wrongCount);
    // Also shows that the table still exists, since count() would give -1 if it had been dropped.
    EXPECT_EQ(count(), 0);
}

TEST_F(DatabaseLayerTest, RunsInWriteAheadLogModeAndRollsBackAFailedTransaction) {
    auto mode = pool->read<std::optional<DatabaseRow>>(
        [](DatabaseConnection& db) { return db.fetchOne(QStringLiteral("PRAGMA journal_mode")); });
    ASSERT_TRUE(mode && *mode);
    EXPECT_EQ((*mode)->text(QStringLiteral("journal_mode")).value(), QStringLiteral("wal"));

    ASSERT_TRUE(insert(QStringLiteral("kept")));
    // The first insert succeeds and the second repeats its key. The returned error rolls back
    // both, so the row named 'gone' must not remain.
    auto failed = pool->writeTransaction([](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
        if (auto r = db.execute(QStringLiteral("INSERT INTO item (id, name) VALUES ('a', 'gone')")); !r)
            return r;
        return db.execute(QStringLiteral("INSERT INTO item (id, name) VALUES ('a', 'duplicate')"));
    });
    ASSERT_FALSE(failed);
    // This is SQLite's extended code: the general constraint error 19 plus 6 × 256.
    EXPECT_EQ(failed.error().code, 1555); // SQLITE_CONSTRAINT_PRIMARYKEY
    EXPECT_EQ(count(), 1);

    // Readers never write.
    auto write = pool->read<qint64>([](DatabaseConnection& db) -> std::expected<qint64, DatabaseError> {
        // The error comes from the connection, not from the SQL itself: the same statement is
        // valid in a write transaction.
        if (auto r = db.execute(QStringLiteral("DELETE FROM item")); !r)
            return std::unexpected(r.error());
        return 0;
    });
    EXPECT_FALSE(write);
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseLayerTest, ObservationDeliversAfterEachCommitOnTheMainThreadInOrder) {
    QObject context;
    std::vector<qint64> seen;
    int errors = 0;
    auto observation = pool->observe<qint64>(
        {QStringLiteral("item")},
        [](DatabaseConnection& db) { return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM item")); },
        [&](qint64 n) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            seen.push_back(n);
        },
        [&](DatabaseError) { ++errors; }, ObservationScheduling::immediate, &context);
    ASSERT_EQ(seen, std::vector<qint64>{0}); // immediate: the first value during observe()

    ASSERT_TRUE(insert(QStringLiteral("one")));
    // The commit is already done, yet nothing is delivered until the event loop runs.
    EXPECT_EQ(seen.size(), 1u); // later values arrive on a later turn of the event loop
    // A write from another thread, a rolled-back one, and a delete of every row.
    std::thread([&] { ASSERT_TRUE(insert(QStringLiteral("two"))); }).join();
    (void)pool->writeTransaction([](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
        (void)db.execute(QStringLiteral("INSERT INTO item (id) VALUES ('x')"));
        // The insert itself worked; returning an error is what abandons it, and no value may be
        // delivered for it.
        return std::unexpected(DatabaseError::decoding(QStringLiteral("abandoned")));
    });
    ASSERT_TRUE(pool->writeTransaction(
        [](DatabaseConnection& db) { return db.execute(QStringLiteral("DELETE FROM item")); }));
    // A commit that touches another table only.
    ASSERT_TRUE(pool->writeTransaction(
        [](DatabaseConnection& db) { return db.execute(QStringLiteral("CREATE TABLE other (x)")); }));
    // Four values are due: the first one, two inserts and the delete. The rolled-back write and
    // the new table add none.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 4u; }));
    // One more turn of the event loop gives a surplus fifth value the chance to show up before the
    // comparison.
    QCoreApplication::processEvents();
    // The counts 1 and 2 arrive although the rows are already deleted by then, so a value belongs
    // to its commit and is not fetched at the time of delivery.
    EXPECT_EQ(seen, (std::vector<qint64>{0, 1, 2, 0}));
    EXPECT_EQ(errors, 0);

    observation.cancel();
    ASSERT_TRUE(insert(QStringLiteral("after")));
    QCoreApplication::processEvents();
    // After cancel(), even a commit to the observed table delivers nothing.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(DatabaseLayerTest, AFailingObservationReportsOnceAndStops) {
    QObject context;
    int values = 0;
    std::vector<QString> errors;
    auto observation = pool->observe<qint64>(
        {QStringLiteral("item")},
        [](DatabaseConnection& db) -> std::expected<qint64, DatabaseError> {
            auto n = db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM item"));
            // The fetch works while the table is empty and fails from the first row on, so one
            // value comes before the error.
            if (n && *n >= 1)
                return std::unexpected(DatabaseError::decoding(QStringLiteral("bad row")));
            return n;
        },
        [&](qint64) { ++values; }, [&](DatabaseError e) { errors.push_back(e.message); },
        ObservationScheduling::async, &context);
    EXPECT_EQ(values, 0); // async: even the first value comes later
    ASSERT_TRUE(waitUntil([&] { return values == 1; }));
    ASSERT_TRUE(insert(QStringLiteral("a")));
    // A second commit that would fail in the same way: an observation still running would report a
    // second error.
    ASSERT_TRUE(insert(QStringLiteral("b")));
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1u; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(values, 1);
    // The error ended the observation by itself; cancel() was not called.
    EXPECT_TRUE(!observation.isActive());
}

TEST_F(DatabaseLayerTest, AClosedPoolRefusesWorkAndLeavesNoLog) {
    ASSERT_TRUE(insert(QStringLiteral("a")));
    pool->close();
    EXPECT_TRUE(pool->isClosed());
    // A closed pool answers with an error of its own kind and, unlike one closed for being idle,
    // does not reopen for the request.
    EXPECT_EQ(insert(QStringLiteral("b")).error().kind, DatabaseError::Kind::closed);
    // Closing the last connection moves the log into the database file and removes it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("test.db-wal"))));
    auto reopened = DatabasePool::open(dir.filePath(QStringLiteral("test.db")));
    ASSERT_TRUE(reopened);
    pool = *reopened;
    // The row written before close() is there, and the refused one is not.
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseLayerTest, MigratorAppliesEachMigrationOnceWithItsBookkeepingInOneTransaction) {
    int firstRuns = 0;
    DatabaseMigrator migrator;
    migrator.registerMigration(QStringLiteral("one"), [&](DatabaseConnection& db) {
        ++firstRuns;
        return db.execute(QStringLiteral("CREATE TABLE a (x)"));
    });
    ASSERT_TRUE(migrator.migrate(*pool));
    // The second run finds "one" already recorded and must not call its block again; it would fail
    // on the existing table if it did.
    ASSERT_TRUE(migrator.migrate(*pool));
    EXPECT_EQ(firstRuns, 1);

    // A failing migration leaves neither its table nor its bookkeeping row, and runs again next time.
    bool fail = true;
    // `fail` is captured by reference, so the same registered migration can fail now and succeed
    // later.
    migrator.registerMigration(QStringLiteral("two"),
                               [&](DatabaseConnection& db) -> std::expected<void, DatabaseError> {
                                   if (auto r = db.execute(QStringLiteral("CREATE TABLE b (x)")); !r)
                                       return r;
                                   // Fails after table b has been created, so the rollback has
                                   // something to undo.
                                   if (fail)
                                       return db.execute(QStringLiteral("INSERT INTO missing VALUES (1)"));
                                   return {};
                               });
    EXPECT_FALSE(migrator.migrate(*pool));
    EXPECT_EQ(migrator.appliedIdentifiers(*pool).value(), QStringList{QStringLiteral("one")});
    auto tableB = pool->read<qint64>([](DatabaseConnection& db) {
        // sqlite_master lists the tables that exist, so 0 means that the creation of b was undone.
        return db.fetchInteger(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'b'"));
    });
    EXPECT_EQ(tableB.value(), 0);
    fail = false;
    ASSERT_TRUE(migrator.migrate(*pool));
    EXPECT_EQ(migrator.appliedIdentifiers(*pool).value(),
              (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    // Neither the failed run nor the repeated one ran the first migration again.
    EXPECT_EQ(firstRuns, 1);
}

// Two instances (one on each display) share the file: a writer opening while the other holds the
// lock waits for it instead of failing.
TEST(DatabaseConnectionTest, AWriterOpeningWhileAnotherHoldsTheLockWaitsForIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.db"));
    auto holder = DatabaseConnection::open(path, DatabaseConnection::Mode::writer,
                                           DatabaseConnection::Creation::allowed);
    ASSERT_TRUE(holder) << holder.error().localizedDescription().toStdString();
    // Out of write-ahead-log mode an exclusive transaction keeps every other connection out.
    ASSERT_TRUE((*holder)->fetchOne(QStringLiteral("PRAGMA journal_mode = DELETE")));
    // The lock is taken before the second writer starts to open, so that opening is certain to
    // meet it.
    ASSERT_TRUE((*holder)->execute(QStringLiteral("BEGIN EXCLUSIVE")));
    ASSERT_TRUE((*holder)->execute(QStringLiteral("CREATE TABLE item (name TEXT)")));
    // Lets go of the lock after 300 ms from another thread, because this one is blocked in the
    // open below. Until the join, `holder` is used by that thread alone.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE((*holder)->execute(QStringLiteral("COMMIT")));
    });
    auto second = DatabaseConnection::open(path, DatabaseConnection::Mode::writer,
                                           DatabaseConnection::Creation::refused);
    // Joined before the assertion: a failing ASSERT returns at once, and destroying a thread that
    // was not joined ends the whole program.
    release.join();
    ASSERT_TRUE(second) << second.error().localizedDescription().toStdString();
    // The second writer sees the table from the first one's transaction, so it got in after the
    // commit.
    EXPECT_EQ(
        (*second)->fetchInteger(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'item'")), 1);
}

// The crash test: a child process writes and is killed with SIGKILL; every row it reported as
// committed must be there when the database is opened again, and nothing of the open transaction.
class DatabaseCrashTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DatabaseCrashTest, KilledWriterLeavesEveryCommittedRow) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.db"));
    QProcess child;
    // The writer program is expected in a subdirectory next to the test binary; its arguments are
    // the file and the mode.
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/CrashWriter/database_crash_writer"),
                {path, QString::fromLatin1(GetParam())});
    ASSERT_TRUE(child.waitForStarted());
    qint64 lastCommitted = 0;
    bool pending = false;
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    const bool hold = qstrcmp(GetParam(), "hold") == 0;
    // The time limit keeps a child that hangs without output from blocking the test run.
    while (clock.elapsed() < 20000) {
        child.waitForReadyRead(100);
        buffer += child.readAllStandardOutput();
        qsizetype nl;
        // Output arrives in arbitrary pieces. Complete lines are taken off the front and a partial
        // one stays in the buffer until the rest comes; "committed " has 10 characters, so
        // "committed 150" yields 150.
        while ((nl = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(nl);
            buffer.remove(0, nl + 1);
            if (line.startsWith("committed "))
                lastCommitted = line.mid(10).toLongLong();
            else if (line == "pending")
                pending = true;
        }
        // In "hold" mode, "pending" comes once 150 rows are committed and a fourth batch is
        // inserted but still open. In "stream" mode, 2000 rows mean 40 committed batches, with the
        // child still writing.
        if (hold ? pending : lastCommitted >= 2000)
            break;
        // A child that ended by itself reported an error, so the test stops here with its output
        // instead of waiting for the time limit.
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
    }
    ASSERT_GT(lastCommitted, 0);
    // The child gets no chance to commit, roll back or close, so the file and its log stay as they
    // were at that moment.
    child.kill(); // SIGKILL
    ASSERT_TRUE(child.waitForFinished());
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Opening has to recover from the log the child left behind; no separate repair step is
    // called.
    auto reopened = DatabasePool::open(path);
    ASSERT_TRUE(reopened) << reopened.error().localizedDescription().toStdString();
    auto check =
        (*reopened)->read<QString>([](DatabaseConnection& db) -> std::expected<QString, DatabaseError> {
            auto row = db.fetchOne(QStringLiteral("PRAGMA integrity_check"));
            if (!row)
                return std::unexpected(row.error());
            return (*row)->text(QStringLiteral("integrity_check"));
        });
    EXPECT_EQ(check.value(), QStringLiteral("ok"));
    auto stats = (*reopened)->read<std::optional<DatabaseRow>>([](DatabaseConnection& db) {
        return db.fetchOne(QStringLiteral("SELECT COUNT(*) AS n, MIN(id) AS lo, MAX(id) AS hi FROM item"));
    });
    ASSERT_TRUE(stats && *stats);
    const qint64 n = (*stats)->int64(QStringLiteral("n")).value();
    // Whole batches only: every reported row, rows 1…n without a gap, and no half transaction.
    EXPECT_GE(n, lastCommitted);
    // The child inserts 50 rows per transaction, so a remainder would mean that part of one was
    // kept.
    EXPECT_EQ(n % 50, 0);
    EXPECT_EQ((*stats)->int64(QStringLiteral("lo")).value(), 1);
    // The ids are unique, so n of them between 1 and n leave no room for a gap.
    EXPECT_EQ((*stats)->int64(QStringLiteral("hi")).value(), n);
    if (hold) {
        EXPECT_EQ(n, lastCommitted); // the held transaction never committed
    }
}

// "hold" kills the child inside an open transaction at a known point; "stream" kills it at
// whatever point of its writing it has reached.
INSTANTIATE_TEST_SUITE_P(Modes, DatabaseCrashTest, ::testing::Values("hold", "stream"));

} // namespace
