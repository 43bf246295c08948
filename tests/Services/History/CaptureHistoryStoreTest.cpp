/*
 * Exercises CaptureHistoryStore through three views of its state: the rows in the database, the
 * published records() list and the log. A write is in the database when the call returns, but the
 * list normally follows on a later turn of the main thread. Tests therefore check rowCount() or
 * hasRecord() at once and call waitUntil() before they read records(). remove() differs in that it
 * updates the list before it returns. Rows added with insertRow() bypass the store and reach the
 * list through its observation of the database.
 */
#include "HistoryTestSupport.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Services/History/HistorySettings.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class CaptureHistoryStoreTest : public ::testing::Test {
protected:
    // Writes a file into the temporary home and returns its path. The default content is five
    // bytes long, which is the fileSize the first test expects.
    QString file(const QString& name, const QByteArray& bytes = "12345") {
        const QString path = f.home.filePath(name);
        writeTestFile(path, bytes);
        return path;
    }
    HistoryFixture f;
};

TEST_F(CaptureHistoryStoreTest, AddedCapturesArePublishedNewestFirstAfterTheCommit) {
    auto store = f.makeStore();
    EXPECT_TRUE(store->records().isEmpty());
    // Counting starts once the store exists, so the total of 2 at the end means one signal per
    // added capture.
    int changes = 0;
    QObject::connect(store.get(), &CaptureHistoryStore::recordsChanged, [&] { ++changes; });
    const QString a = file(QStringLiteral("a.png"));
    store->addCapture(QUrl::fromLocalFile(a), CaptureHistoryType::screenshot, std::nullopt, 800, 600);
    EXPECT_TRUE(store->records().isEmpty()); // delivered on a later turn of the main thread
    ASSERT_TRUE(waitUntil([&] { return store->records().size() == 1; }));
    const CaptureHistoryRecord& r = store->records().front();
    EXPECT_EQ(r.filePath, a);
    EXPECT_EQ(r.fileName, QStringLiteral("a.png"));
    EXPECT_EQ(r.fileSize, 5);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(r.duration, std::nullopt);
    EXPECT_FALSE(r.isDeleted);
    EXPECT_TRUE(f.logger.contains(QStringLiteral("Capture history record added")));

    // A missing file still gets a row, of size 0, after its line.
    QTest::qWait(5);
    // The short wait above separates the two capture times, so "newest first" has a definite
    // answer. Without it both rows could carry the same millisecond.
    store->addCapture(QUrl::fromLocalFile(f.home.filePath(QStringLiteral("gone.mov"))),
                      CaptureHistoryType::video, 3.5);
    EXPECT_TRUE(logged(f.logger, QStringLiteral("Capture history file attributes unavailable")));
    ASSERT_TRUE(waitUntil([&] { return store->records().size() == 2; }));
    EXPECT_EQ(store->records().front().fileName, QStringLiteral("gone.mov"));
    EXPECT_EQ(store->records().front().fileSize, 0);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(store->hasRecord(a));
    // Paths are compared with case, so the upper-case form of a stored path is not found.
    EXPECT_FALSE(store->hasRecord(a.toUpper()));
}

TEST_F(CaptureHistoryStoreTest, HistoryDisabledAddsNoRowButStillReadsTheFile) {
    auto store = f.makeStore();
    // The setting is changed after the store was built, so it has to be read when a capture is
    // added and not kept from construction.
    f.defaults.set(HistorySettings::enabled.name(), false);
    // The file does not exist on purpose: the line about missing attributes shows that the file
    // was examined although no row is added.
    store->addCapture(QUrl::fromLocalFile(f.home.filePath(QStringLiteral("none.png"))),
                      CaptureHistoryType::screenshot);
    EXPECT_TRUE(logged(f.logger, QStringLiteral("Capture history file attributes unavailable")));
    EXPECT_TRUE(f.logger.contains(QStringLiteral("Capture history add skipped; history disabled")));
    EXPECT_EQ(f.rowCount(), 0);
}

TEST_F(CaptureHistoryStoreTest, SameFileTwiceIsRemovedAndRepointedTogether) {
    auto store = f.makeStore();
    const QString a = file(QStringLiteral("a.png"));
    // Paths are not unique in the table. Adding the same file twice gives two rows, and the
    // path-based calls below have to act on both.
    store->addCapture(QUrl::fromLocalFile(a), CaptureHistoryType::screenshot);
    store->addCapture(QUrl::fromLocalFile(a), CaptureHistoryType::screenshot);
    EXPECT_EQ(f.rowCount(), 2);
    const QString b = f.home.filePath(QStringLiteral("moved/b.png"));
    // The result is the number of rows changed. The second call finds no row at the old path, so
    // it returns 0 and adds no log line.
    EXPECT_EQ(store->updateFilePath(a, b), 2);
    EXPECT_EQ(store->updateFilePath(a, b), 0);
    EXPECT_EQ(f.logger.entries(QStringLiteral("Capture history file paths updated after move")).size(), 1u);
    // The emptiness check comes first because front() must not be called on an empty list.
    ASSERT_TRUE(
        waitUntil([&] { return !store->records().isEmpty() && store->records().front().filePath == b; }));
    EXPECT_EQ(store->records().front().fileName, QStringLiteral("b.png"));
    // Moved onto a file of its own (an export out of the temporary folder): the row takes its size.
    const QString c = f.home.filePath(QStringLiteral("c.mp4"));
    writeTestFile(c, QByteArray(12345, 'x'));
    EXPECT_EQ(store->updateFilePath(b, c), 2);
    ASSERT_TRUE(
        waitUntil([&] { return !store->records().isEmpty() && store->records().front().filePath == c; }));
    EXPECT_EQ(store->records().front().fileSize, 12345);
    // Both rows go back to b, which has no file on disk, so removing by path is shown to depend on
    // the rows alone. One line reports the two rows together.
    store->updateFilePath(c, b);
    store->removeByFilePath(b);
    EXPECT_EQ(f.rowCount(), 0);
    const auto removed = f.logger.entries(QStringLiteral("Capture history record removed by file path"));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.front().context->value(QStringLiteral("recordCount")), QStringLiteral("2"));
    ASSERT_TRUE(waitUntil([&] { return store->records().isEmpty(); }));
}

TEST_F(CaptureHistoryStoreTest, RemoveByIdsDeletesOnceRefreshesAndKeepsThumbnailsOutsideTheFolder) {
    auto store = f.makeStore();
    const QString inside = QDir(f.thumbnails()).filePath(QStringLiteral("t1.jpg"));
    const QString outside = file(QStringLiteral("precious.txt"));
    writeTestFile(inside, "jpg");
    const auto r1 = f.insertRow(QStringLiteral("/c/1.png"), QDateTime::currentDateTimeUtc(),
                                CaptureHistoryType::screenshot, inside);
    const auto r2 = f.insertRow(QStringLiteral("/c/2.png"), QDateTime::currentDateTimeUtc(),
                                CaptureHistoryType::screenshot, outside);
    f.insertRow(QStringLiteral("/c/3.png"), QDateTime::currentDateTimeUtc());
    // The list has to reach 3 first, so that its drop to 1 further down is the work of remove().
    ASSERT_TRUE(waitUntil([&] { return store->records().size() == 3; }));

    // Neither an empty list nor an unknown id deletes anything, and neither writes a removal line.
    store->remove({});
    store->remove({QUuid::createUuid()});
    EXPECT_FALSE(f.logger.contains(QStringLiteral("Capture history records removed")));
    // r1 is passed twice but counted once, so the log reports 2 records and not 3.
    store->remove({r1.id, r1.id, r2.id});
    EXPECT_EQ(store->records().size(), 1); // assigned before remove() returns
    EXPECT_FALSE(QFileInfo::exists(inside));
    EXPECT_TRUE(QFileInfo::exists(outside)); // a row's path never reaches outside the thumbnail folder
    const auto removed = f.logger.entries(QStringLiteral("Capture history records removed"));
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed.front().context->value(QStringLiteral("recordCount")), QStringLiteral("2"));
}

TEST_F(CaptureHistoryStoreTest, MarkFileChangedClearsThumbnailsAndPostsOnce) {
    auto store = f.makeStore();
    // Ten bytes, so the wait below can tell that fileSize was read again from the changed file.
    const QString a = file(QStringLiteral("a.png"), "1234567890");
    const auto r1 = f.insertRow(a, QDateTime::currentDateTimeUtc(), CaptureHistoryType::screenshot,
                                QStringLiteral("/t/x.jpg"));
    // Five seconds older than r1, which makes r1 records()[0]. The wait below looks at that entry
    // because it is the one that started with a thumbnail path.
    const auto r2 = f.insertRow(a, QDateTime::currentDateTimeUtc().addSecs(-5));
    QObject context;
    std::vector<Notification> posted;
    NotificationCenter::defaultCenter().addObserver(CaptureHistoryStore::captureHistoryFileDidChange,
                                                    &context,
                                                    [&](const Notification& n) { posted.push_back(n); });
    // A path with no row returns no ids, posts no notification and deletes no thumbnail.
    EXPECT_TRUE(
        store->markFileChanged(QUrl::fromLocalFile(f.home.filePath(QStringLiteral("other.png")))).isEmpty());
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(f.deletedThumbnails.empty());

    const QList<QUuid> ids = store->markFileChanged(QUrl::fromLocalFile(a));
    // The ids are compared as sets, so the order in which they are returned does not matter.
    EXPECT_EQ(QSet<QUuid>(ids.begin(), ids.end()), (QSet<QUuid>{r1.id, r2.id}));
    // Thumbnail deletion is requested for each matching row, including r2, which was inserted
    // without a thumbnail argument.
    EXPECT_EQ(f.deletedThumbnails.size(), 2u);
    // Two rows changed, but there is one notification, and it carries both ids.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, store.get());
    EXPECT_EQ(posted[0].userInfo.value(QStringLiteral("filePath")).toString(), a);
    EXPECT_EQ(posted[0].userInfo.value(QStringLiteral("recordIDs")).toList().size(), 2);
    ASSERT_TRUE(waitUntil([&] {
        return store->records().size() == 2 && !store->records()[0].thumbnailPath &&
               store->records()[0].fileSize == 10;
    }));

    store->updateThumbnailPath(r1.id, QStringLiteral("/t/new.jpg"));
    // An unknown id matches no row. That is not an error, so no failure line may appear.
    store->updateThumbnailPath(QUuid::createUuid(), QStringLiteral("/t/none.jpg"));
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(store->records().begin(), store->records().end(),
                           [](const auto& r) { return r.thumbnailPath == QStringLiteral("/t/new.jpg"); });
    }));
    EXPECT_FALSE(logged(f.logger, QStringLiteral("Capture history thumbnail path update failed")));
}

TEST_F(CaptureHistoryStoreTest, RetentionByAgeKeepsTheCutoffAndByCountTheNewest) {
    auto store = f.makeStore();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A row a second older than 30 days goes; one a minute younger stays.
    f.insertRow(QStringLiteral("/old.png"), now.addSecs(-30 * 86400 - 1));
    f.insertRow(QStringLiteral("/young.png"), now.addSecs(-30 * 86400 + 60));
    // The store works out its cutoff slightly after now was taken, which can only make the rows
    // older against it. The 60 seconds given to young.png absorb that delay.
    store->removeOlderThan(30);
    EXPECT_FALSE(store->hasRecord(QStringLiteral("/old.png")));
    EXPECT_TRUE(store->hasRecord(QStringLiteral("/young.png")));

    // These rows run from 1000 to 499 seconds before now, and young.png makes 503. Trimming to 500
    // removes the three oldest: young.png, n0 and n1, so n2 is the oldest one left.
    for (int i = 0; i < 502; ++i)
        f.insertRow(QStringLiteral("/n%1.png").arg(i), now.addSecs(-1000 + i));
    ASSERT_EQ(f.rowCount(), 503);
    store->trimToMaxCount(500);
    EXPECT_EQ(f.rowCount(), 500);
    EXPECT_FALSE(store->hasRecord(QStringLiteral("/young.png")));
    EXPECT_FALSE(store->hasRecord(QStringLiteral("/n0.png")));
    EXPECT_FALSE(store->hasRecord(QStringLiteral("/n1.png")));
    EXPECT_TRUE(store->hasRecord(QStringLiteral("/n2.png")));
    // With exactly 500 rows nothing exceeds the limit, so the second trim must not log anything.
    f.logger.clear();
    store->trimToMaxCount(500);
    EXPECT_TRUE(f.logger.entries().empty());
}

TEST_F(CaptureHistoryStoreTest, RetentionWithNoLimitTouchesNothingNotEvenAnUnavailableDatabase) {
    // Set before makeStore(), so the store starts without a database.
    f.databaseDown = true;
    auto store = f.makeStore();
    // Read after construction, because building the store already tries to prepare the database.
    // An unchanged count then means that the calls below did not even try.
    const int calls = f.prepareCalls;
    f.logger.clear();
    // Zero and negative limits both mean "keep everything", not "delete everything".
    for (qint64 n : {0, -3}) {
        store->removeOlderThan(n);
        store->trimToMaxCount(n);
    }
    EXPECT_EQ(f.prepareCalls, calls);
    EXPECT_TRUE(f.logger.entries().empty());
}

TEST_F(CaptureHistoryStoreTest, AStoreWithoutDatabaseSkipsThenTakesItUpLater) {
    f.databaseDown = true;
    auto store = f.makeStore();
    EXPECT_TRUE(logged(f.logger, QStringLiteral("Capture history database unavailable")));
    // Without a database a query answers false and an update reports 0 rows; neither throws.
    EXPECT_FALSE(store->hasRecord(QStringLiteral("/x.png")));
    EXPECT_FALSE(store->isDatabaseAvailable());
    EXPECT_EQ(store->updateFilePath(QStringLiteral("/x"), QStringLiteral("/y")), 0);
    const auto skipped =
        f.logger.entries(QStringLiteral("Capture history operation skipped; database unavailable"));
    ASSERT_FALSE(skipped.empty());
    // Earlier calls may have logged skips of their own, so the last entry is the one for
    // updateFilePath().
    EXPECT_EQ(skipped.back().context->value(QStringLiteral("operation")),
              QStringLiteral("update capture history file paths"));

    f.databaseDown = false;
    f.insertRow(QStringLiteral("/x.png"), QDateTime::currentDateTimeUtc());
    // This is the first call to the store since the database came back, and it is what makes the
    // store connect. The row was inserted behind its back, so finding it proves that the new
    // connection is used.
    EXPECT_TRUE(store->hasRecord(QStringLiteral("/x.png")));
    EXPECT_EQ(store->records().size(), 1); // the observation started, immediately delivering
}

// A row that does not decode (an id that is no UUID, an unknown type) is left out with a line naming
// its rowid; the other rows are listed, and new captures still appear.
TEST(CaptureHistoryStoreRows, AnUndecodableRowIsSkippedAndTheRestListed) {
    // Each text fills the first four columns. The first has an id that is no UUID, the second a
    // valid id with an unknown capture type.
    for (const char* bad : {"'not-a-uuid', '/bad.png', 'bad.png', 'screenshot'",
                            "'4b7f1c1e-5c1b-4c1e-9c1e-1c1e1c1e1c1e', '/bad.png', 'bad.png', 'hologram'"}) {
        SCOPED_TRACE(bad);
        // A new fixture for each case gives it an empty table and log, so rowids and skip lines
        // are counted from the start.
        HistoryFixture fixture;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Nine good rows take rowids 1 to 9 in the new table, so the bad one gets 10, the number
        // expected in the log.
        for (int i = 0; i < 9; ++i)
            fixture.insertRow(QStringLiteral("/good%1.png").arg(i), now.addSecs(-i));
        // Written as raw SQL because a CaptureHistoryRecord cannot hold these values.
        ASSERT_TRUE(fixture.pool()->writeTransaction([&](DatabaseConnection& db) {
            return db.execute(QStringLiteral("INSERT INTO captureHistoryRecord (id, filePath, fileName, "
                                             "captureType, fileSize, capturedAt) VALUES (") +
                              QString::fromLatin1(bad) + QStringLiteral(", 1, '2020-01-01 00:00:00.000')"));
        }));
        auto store = fixture.makeStore();
        ASSERT_TRUE(waitUntil([&] { return store->records().size() == 9; }));
        QStringList skippedRows;
        for (const auto& e : fixture.logger.entries())
            if (e.message.startsWith(QStringLiteral("Capture history row skipped")) && e.context)
                skippedRows << e.context->value(QStringLiteral("rowid"));
        ASSERT_FALSE(skippedRows.isEmpty());
        EXPECT_EQ(skippedRows.front(), QStringLiteral("10"));
        // These two calls read the table again, so they would add skip lines if the row were
        // reported on each read.
        ASSERT_TRUE(store->fetchAllRecords());
        EXPECT_EQ(store->fetchAllRecords()->size(), 9);
        // Each read leaves the row out again, but says so only the first time.
        const auto skipLines = [&] {
            return std::ranges::count_if(fixture.logger.entries(), [](const auto& e) {
                return e.message.startsWith(QStringLiteral("Capture history row skipped"));
            });
        };
        EXPECT_EQ(skipLines(), 1);

        // Five seconds newer than the newest good row, so it must come first. Its arrival shows
        // that the observation is still running after it met the bad row.
        fixture.insertRow(QStringLiteral("/later.png"), now.addSecs(5));
        ASSERT_TRUE(waitUntil([&] { return store->records().size() == 10; }));
        EXPECT_EQ(store->records().front().fileName, QStringLiteral("later.png"));
        EXPECT_FALSE(logged(fixture.logger, QStringLiteral("Capture history database observation failed")));
        // Nine good rows, the bad one and later.png make 11, while the list shows 10.
        EXPECT_EQ(fixture.rowCount(), 11); // the bad row stays in the file
        EXPECT_EQ(skipLines(), 1);
    }
}

} // namespace
