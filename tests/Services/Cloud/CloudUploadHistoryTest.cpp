// Upload records (expiry, image type, thumbnail) and the history store's removals over a real
// database in a temporary home.
#include "Services/Cloud/CloudUploadHistoryStore.h"
#include "Services/History/DatabaseManager.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Builds a record with a fresh id, so two records of the same name remain distinct, and with a
// fixed upload time, so expiry can be computed without the clock.
CloudUploadRecord record(QString fileName, std::optional<QString> contentType = std::nullopt,
                         CloudExpireTime expireTime = CloudExpireTime::day1) {
    CloudUploadRecord r;
    r.id = QUuid::createUuid();
    r.fileName = std::move(fileName);
    // Reads the name from the record because the parameter has been moved from by now; using the
    // parameter here would likely give an address without a name.
    r.publicURL = QUrl(QStringLiteral("https://z.example/") + r.fileName);
    r.key = r.fileName;
    r.fileSize = 10;
    r.uploadedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    r.expireTime = expireTime;
    r.contentType = std::move(contentType);
    return r;
}

} // namespace

TEST(CloudUploadRecordTest, ExpiresOnlyAfterItsWholePeriod) {
    struct Case {
        CloudExpireTime expireTime;
        qint64 secondsLater;
        bool expired;
    };
    // The end of the period still belongs to it: one day is unexpired at 86,400 seconds and
    // expired at 86,401. The factor 100LL makes the last product 64 bits wide, since 100 * 365 *
    // 86,400 = 3,153,600,000 does not fit a 32-bit int.
    const Case cases[] = {
        {CloudExpireTime::day1, 86'400, false},
        {CloudExpireTime::day1, 86'401, true},
        {CloudExpireTime::day7, 7 * 86'400 + 1, true},
        {CloudExpireTime::permanent, 100LL * 365 * 86'400, false},
    };
    for (const auto& c : cases) {
        const CloudUploadRecord r = record(QStringLiteral("a.png"), std::nullopt, c.expireTime);
        // The moment to judge by is passed in, so the result does not depend on when the test
        // runs.
        EXPECT_EQ(r.isExpired(r.uploadedAt.addSecs(c.secondsLater)), c.expired)
            << toRaw(c.expireTime).toStdString() << " " << c.secondsLater;
    }
}

TEST(CloudUploadRecordTest, ImageTypeByContentTypeElseByExtension) {
    struct Case {
        const char* fileName;
        std::optional<QString> contentType;
        bool image;
    };
    // A content type, when present, decides alone: "shot.png" sent as video/mp4 is no image.
    // Without one the extension decides, in upper or lower case.
    const Case cases[] = {
        {"Shot.JPG", std::nullopt, true},
        {"clip.mov", std::nullopt, false},
        // HEIC is not among the extensions; the upload road gives it "image/heic" instead.
        {"photo.heic", std::nullopt, false},
        {"photo.heic", QStringLiteral("image/heic"), true},
        {"shot.png", QStringLiteral("video/mp4"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(record(QString::fromUtf8(c.fileName), c.contentType).isImageType(), c.image) << c.fileName;
}

TEST(CloudUploadRecordTest, TheThumbnailIsThereOnlyWhileItsFileIs) {
    // Declared before the path is worked out, so that the temporary home is in place when the
    // thumbnail is written and until the last check.
    TempHome home;
    const CloudUploadRecord r = record(QStringLiteral("a.png"));
    writeTestFile(CloudUploadRecord::thumbnailPath(r.id), "jpeg");
    ASSERT_TRUE(r.thumbnailURL());
    EXPECT_EQ(r.thumbnailURL()->toLocalFile(), CloudUploadRecord::thumbnailPath(r.id));
    ASSERT_TRUE(QFile::remove(CloudUploadRecord::thumbnailPath(r.id)));
    // The same record gave an address a moment ago, so the file is looked up on each call and the
    // answer is not stored in the record.
    EXPECT_FALSE(r.thumbnailURL());
}

TEST(CloudUploadHistoryStoreTest, AnEmptyRemovalTouchesNoDatabase) {
    RecordingLogger logger;
    // Counts how often the store asks for a database. It is declared before the store because the
    // provider below refers to it.
    int asked = 0;
    CloudUploadHistoryStore store(
        [&]() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
            ++asked;
            return std::unexpected(DatabaseInitializationError{});
        });
    const int before = asked; // the store asks once it is made
    const size_t logged = logger.entries().size();
    store.remove(QList<QUuid>{});
    // An empty list returns before the provider is asked and before anything is logged.
    EXPECT_EQ(asked, before);
    EXPECT_EQ(logger.entries().size(), logged);
    store.remove(QList<QUuid>{QUuid::createUuid()});
    // One id is enough to ask once more. As no database is available, the removal is skipped and
    // leaves a log entry.
    EXPECT_EQ(asked, before + 1);
    EXPECT_FALSE(logger.entriesWithPrefix(QStringLiteral("Skipped remove upload records")).empty());
}

TEST(CloudUploadHistoryStoreTest, RemovalsReachTheTable) {
    TempHome home;
    RecordingLogger logger;
    auto opened = DatabaseManager::open(home.filePath(QStringLiteral("db/zurivedizoduvu.db")));
    ASSERT_TRUE(opened);
    const std::shared_ptr<DatabasePool> pool = (*opened)->dbPool();
    // Both stores below get the same pool, so the second one reads the table that the first one
    // changed. The copy of the pointer held by the lambda shares ownership of the pool.
    const auto provider =
        [pool]() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
        return pool;
    };
    CloudUploadHistoryStore store(provider);
    for (const char* name : {"a.png", "b.png", "c.png"})
        store.add(record(QString::fromUtf8(name)));
    // The list follows the table with a delay, so the test waits for it; reading the first two ids
    // straight after the adds could index an empty list.
    ASSERT_TRUE(waitUntil([&] { return store.records().size() == 3; }));
    store.remove(QList<QUuid>{store.records()[0].id, store.records()[1].id});
    ASSERT_TRUE(waitUntil([&] { return store.records().size() == 1; }));
    // The result tells whether the write succeeded. The list in memory may catch up later, hence
    // the wait that follows.
    EXPECT_TRUE(store.removeAll());
    ASSERT_TRUE(waitUntil([&] { return store.records().isEmpty(); }));
    // What the table holds, not only the list in memory.
    CloudUploadHistoryStore reread(provider);
    // This store was not told of the removals, so its list has to come from the table. Running the
    // event loop lets queued deliveries arrive before the check.
    reread.startObservation();
    QCoreApplication::processEvents();
    EXPECT_TRUE(reread.records().isEmpty());
    // A read or write that failed could also leave an empty list, so the log must hold no failure
    // either.
    EXPECT_TRUE(logger.entriesWithPrefix(QStringLiteral("Failed")).empty());
}

// Clearing tells its caller when the write failed, and the records stay; without a database too.
TEST(CloudUploadHistoryStoreTest, ClearingReportsAFailedWrite) {
    TempHome home;
    RecordingLogger logger;
    auto opened = DatabaseManager::open(home.filePath(QStringLiteral("db/zurivedizoduvu.db")));
    ASSERT_TRUE(opened);
    const std::shared_ptr<DatabasePool> pool = (*opened)->dbPool();
    CloudUploadHistoryStore store(
        [pool]() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
            return pool;
        });
    store.add(record(QStringLiteral("kept.png")));
    // The trigger below fires per deleted row, so there must be a row in the table before
    // clearing; with an empty table the deletion would succeed.
    ASSERT_TRUE(waitUntil([&] { return store.records().size() == 1; }));
    // From here on deleting a row aborts with a text of the test's own, which is looked for again
    // in the error that removeAll returns.
    ASSERT_TRUE(pool->writeTransaction([](DatabaseConnection& db) {
        return db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON cloudUploadRecord "
                                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }));
    const auto cleared = store.removeAll();
    ASSERT_FALSE(cleared);
    EXPECT_TRUE(cleared.error().localizedDescription().contains(QStringLiteral("refused")));
    // Gives a pending change notice the chance to arrive, so that a list emptied in spite of the
    // failure would be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.records().size(), 1);

    CloudUploadHistoryStore unavailable(
        []() -> std::expected<std::shared_ptr<DatabasePool>, DatabaseInitializationError> {
            return std::unexpected(DatabaseInitializationError{});
        });
    // Without a database, clearing must report failure. Returning success because there was
    // nothing to delete would tell the user that the history is gone.
    EXPECT_FALSE(unavailable.removeAll());
}
