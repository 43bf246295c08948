/*
 * Checks the retention sweep and the thumbnail generator against real files. The sweep tests
 * insert rows with chosen capture times, put files beside them, run a sweep and compare what is
 * left in the table, in the folders and in the log. The thumbnail tests start a load, wait for its
 * callback and look at the delivered image, the JPEG on disk and the path updates collected in a
 * vector. Both fixtures hold a HistoryFixture, so each test has its own home and settings.
 */
#include "HistoryTestSupport.h"
#include "Platform/Media/MediaBackend.h"
#include "Services/History/AnnotationSessionCleaning.h"
#include "Services/History/CaptureHistoryRetentionService.h"
#include "Services/History/HistorySettings.h"
#include "Services/History/HistoryThumbnailGenerator.h"
#include "support/FakeMediaFrameReader.h"
#include "support/FfmpegFixture.h"

#include <QImageReader>
#include <gtest/gtest.h>

namespace {

// Deletes nothing and notes the set of paths passed to each cleanup, so a test can check both how
// often it was called and what was to be kept.
class RecordingSessions : public AnnotationSessionCleaning {
public:
    std::vector<QSet<QString>> calls;
    void cleanup(const QSet<QString>& keep) override { calls.push_back(keep); }
};

class RetentionTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp = f.home.filePath(QStringLiteral("data/Zelk Rovozizoro/Captures"));
        exportFolder = f.home.filePath(QStringLiteral("Pictures"));
        f.defaults.set(HistorySettings::retentionDays.name(), qint64(30));
        f.defaults.set(HistorySettings::maxCount.name(), qint64(500));
    }
    // The service gets plain pointers to the store, the defaults and the session recorder, so the
    // store passed in must live until the sweep is over.
    std::unique_ptr<CaptureHistoryRetentionService> service(CaptureHistoryStore& store) {
        CaptureHistoryRetentionService::Dependencies deps;
        deps.store = &store;
        deps.userDefaults = &f.defaults;
        deps.annotationSessionStore = &sessions;
        deps.tempCaptureDirectory = temp;
        deps.thumbnailsDirectory = f.thumbnails();
        return std::make_unique<CaptureHistoryRetentionService>(std::move(deps));
    }
    QString make(const QString& folder, const QString& name) {
        const QString path = QDir(folder).filePath(name);
        writeTestFile(path, "capture");
        return path;
    }
    QString thumb(const CaptureHistoryRecord& r, const QString& suffix) {
        const QString path = QDir(f.thumbnails()).filePath(r.idString() + suffix);
        writeTestFile(path, "jpg");
        return path;
    }

    HistoryFixture f;
    RecordingSessions sessions;
    QString temp, exportFolder;
};

TEST_F(RetentionTest, RemovesOldRowsWithTheirUnreferencedFilesAndKeepsEverythingReferenced) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // One day past the 30-day limit from SetUp.
    const QDateTime old = now.addSecs(-31 * 86400);
    const QString oldTemp = make(temp, QStringLiteral("old.png"));
    const QString shared = make(temp, QStringLiteral("shared.png"));
    const QString exported = make(exportFolder, QStringLiteral("old-export.png"));
    const auto r1 = f.insertRow(oldTemp, old);
    const auto r2 = f.insertRow(shared, old);
    const auto r3 = f.insertRow(shared, now, CaptureHistoryType::screenshot);
    const auto r4 = f.insertRow(exported, old);
    const auto r5 = f.insertRow(make(temp, QStringLiteral("clip.mov")), now, CaptureHistoryType::video);
    const QString t1 = thumb(r1, QStringLiteral("-preview-v2-1-2.jpg"));
    const QString t3 = thumb(r3, QStringLiteral("-preview-v2-1-2.jpg"));
    const QString legacy3 = thumb(r3, QStringLiteral(".jpg"));
    // The leading dot hides the file on Unix, so the sweep must list hidden files to find it; no
    // row's id is in its name.
    const QString orphan = QDir(f.thumbnails()).filePath(QStringLiteral(".stray.jpg"));
    writeTestFile(orphan, "x");

    // A fresh store whose published list is still empty, as right after launch.
    auto store = f.makeStore(ObservationScheduling::async);
    // The sweep has to take its rows from the database; this empty list would show it no old rows
    // and make thumbnails still in use look like strays.
    ASSERT_TRUE(store->records().isEmpty());
    service(*store)->sweep();

    // r1, r2 and r4 are past the limit; r3 and r5 stay.
    EXPECT_EQ(f.rowCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(oldTemp));
    EXPECT_TRUE(QFileInfo::exists(shared));   // the recent row still names it
    EXPECT_TRUE(QFileInfo::exists(exported)); // never outside the temporary captures
    EXPECT_FALSE(QFileInfo::exists(t1));      // its row went in this sweep
    EXPECT_TRUE(QFileInfo::exists(t3));
    EXPECT_TRUE(QFileInfo::exists(legacy3));
    EXPECT_FALSE(QFileInfo::exists(orphan));
    // One sweep hands over one set, built from the rows that survive: r3 gives shared.png, while
    // r5 is a video and its clip.mov is left out.
    ASSERT_EQ(sessions.calls.size(), 1u);
    EXPECT_EQ(sessions.calls[0], QSet<QString>{shared}); // screenshots only
    (void)r2;
    (void)r4;
    (void)r5;
    const auto completed = f.logger.entries(QStringLiteral("Capture history retention sweep completed"));
    ASSERT_EQ(completed.size(), 1u);
    // Of the three removed rows, r1 and r2 name files in the temporary folder and r4 does not.
    // shared.png counts as a candidate although r3 then saves it.
    EXPECT_EQ(completed[0].context->value(QStringLiteral("tempFileCandidates")), QStringLiteral("2"));
}

TEST_F(RetentionTest, CountLimitRemovesTheOldestAndNoLimitsRemoveNothing) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString oldest = make(temp, QStringLiteral("oldest.png"));
    f.insertRow(oldest, now.addSecs(-100));
    for (int i = 0; i < 3; ++i)
        f.insertRow(make(temp, QStringLiteral("n%1.png").arg(i)), now.addSecs(-10 + i));
    auto store = f.makeStore();

    // Zero switches a limit off rather than allowing zero days or zero rows.
    f.defaults.set(HistorySettings::retentionDays.name(), qint64(0));
    f.defaults.set(HistorySettings::maxCount.name(), qint64(0));
    service(*store)->sweep();
    EXPECT_EQ(f.rowCount(), 4);
    EXPECT_TRUE(QFileInfo::exists(oldest));

    // The age limit is still off, so the count alone decides: 4 rows against 3 means one goes, and
    // its file with it.
    f.defaults.set(HistorySettings::maxCount.name(), qint64(3));
    service(*store)->sweep();
    EXPECT_EQ(f.rowCount(), 3);
    EXPECT_FALSE(QFileInfo::exists(oldest));
}

// An enabled sweep would remove the row and both files: the row is 400 days old against a limit of
// 30, and the thumbnail belongs to no row.
TEST_F(RetentionTest, HistoryOffTouchesNothing) {
    const QString oldTemp = make(temp, QStringLiteral("old.png"));
    const auto r = f.insertRow(oldTemp, QDateTime::currentDateTimeUtc().addSecs(-400 * 86400));
    const QString orphan = QDir(f.thumbnails()).filePath(QStringLiteral("nobody.jpg"));
    writeTestFile(orphan, "x");
    auto store = f.makeStore();
    f.defaults.set(HistorySettings::enabled.name(), false);
    service(*store)->sweep();
    EXPECT_EQ(f.rowCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(oldTemp));
    EXPECT_TRUE(QFileInfo::exists(orphan));
    EXPECT_TRUE(sessions.calls.empty());
    EXPECT_TRUE(
        f.logger.contains(QStringLiteral("Capture history retention sweep skipped; history disabled")));
    (void)r;
}

// Paths are cleaned before they are compared: sub/../b.png comes back to the folder and counts,
// ../a.png leaves it and does not. CapturesOther begins with the same letters, so a bare prefix
// test without the separator would accept it.
TEST(RetentionPathsTest, TempFilesAreThoseInsideTheFolder) {
    const QString folder = QStringLiteral("/data/Captures");
    EXPECT_TRUE(CaptureHistoryRetentionService::isTempFile(QStringLiteral("/data/Captures/a.png"), folder));
    EXPECT_TRUE(
        CaptureHistoryRetentionService::isTempFile(QStringLiteral("/data/Captures/sub/../b.png"), folder));
    EXPECT_FALSE(
        CaptureHistoryRetentionService::isTempFile(QStringLiteral("/data/CapturesOther/a.png"), folder));
    EXPECT_FALSE(
        CaptureHistoryRetentionService::isTempFile(QStringLiteral("/data/Captures/../a.png"), folder));
}

// MARK: - Thumbnails

class ThumbnailTest : public ::testing::Test {
protected:
    // Path updates go into a vector in place of a store, and the callback checks that they arrive
    // on the application's main thread, whatever thread made the image.
    std::unique_ptr<HistoryThumbnailGenerator> generator(MediaFrameReader* reader = nullptr) {
        HistoryThumbnailGenerator::Dependencies deps;
        deps.thumbnailsDirectory = f.thumbnails();
        deps.frameReader = reader;
        deps.updateThumbnailPath = [this](const QUuid& id, const std::optional<QString>& path) {
            EXPECT_TRUE(QThread::currentThread() == QCoreApplication::instance()->thread());
            updates.emplace_back(id, path);
        };
        return std::make_unique<HistoryThumbnailGenerator>(std::move(deps));
    }
    // The file must exist already, as its size goes into the record and from there into the cache
    // key. The capture time is fixed, so keys differ by id and size alone.
    CaptureHistoryRecord record(const QString& path, CaptureHistoryType type,
                                std::optional<double> duration = {}) {
        CaptureHistoryRecord r;
        r.id = QUuid::createUuid();
        r.filePath = path;
        r.fileName = QFileInfo(path).fileName();
        r.captureType = type;
        r.fileSize = QFileInfo(path).size();
        r.capturedAt = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
        r.duration = duration;
        return r;
    }
    // Turns the callback into a return value by waiting for it. done is kept apart from result
    // because an empty image is a valid answer and must not look like one that is still to come.
    std::optional<QImage> load(HistoryThumbnailGenerator& g, const CaptureHistoryRecord& r) {
        std::optional<QImage> result;
        bool done = false;
        g.loadThumbnailImage(r, [&](std::optional<QImage> image) {
            result = std::move(image);
            done = true;
        });
        EXPECT_FALSE(done); // never inside the call
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return result;
    }

    HistoryFixture f;
    std::vector<std::pair<QUuid, std::optional<QString>>> updates;
};

TEST_F(ThumbnailTest, KeysRoundMillisecondsAndKeepTheSign) {
    CaptureHistoryRecord r;
    r.id = QUuid::fromString(QStringLiteral("{0a1b2c3d-0000-4000-8000-00000000abcd}"));
    r.fileSize = 42;
    r.capturedAt = QDateTime::fromMSecsSinceEpoch(-800, Qt::UTC);
    // The key is the id in upper case, the version, the capture time in milliseconds and the file
    // size. -800 keeps its minus sign after the separating hyphen, which gives the double hyphen.
    EXPECT_EQ(HistoryThumbnailGenerator::cacheKey(r),
              QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD-preview-v2--800-42"));
    // The frame is taken at half the duration but no later than 1 second: 0.4 gives 0.2, 90 gives
    // 1. An absent, zero or negative duration gives 0.
    const struct {
        std::optional<double> duration;
        double at;
    } times[] = {{std::nullopt, 0}, {0.0, 0}, {-2.0, 0}, {0.4, 0.2}, {2.0, 1.0}, {90.0, 1.0}};
    for (const auto& t : times)
        EXPECT_DOUBLE_EQ(HistoryThumbnailGenerator::frameTime(t.duration), t.at);
}

TEST_F(ThumbnailTest, APngBecomesAJpegOfAtMost416PixelsSharedByOverlappingLoads) {
    const QString png = f.home.filePath(QStringLiteral("shot.png"));
    QImage source(1000, 500, QImage::Format_ARGB32);
    source.fill(QColor(200, 30, 30));
    ASSERT_TRUE(source.save(png));
    auto g = generator();
    const auto r = record(png, CaptureHistoryType::screenshot);
    // Files of an older version and the legacy name go when the new one is written; others stay.
    const QString stale = QDir(f.thumbnails()).filePath(r.idString() + QStringLiteral("-preview-v1-1-1.jpg"));
    const QString legacy = QDir(f.thumbnails()).filePath(r.idString() + QStringLiteral(".jpg"));
    // The same form of name under another id: the clean-up has to match the record's id and not
    // just the pattern.
    const QString someoneElse = QDir(f.thumbnails())
                                    .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                              QStringLiteral("-preview-v2-1-1.jpg"));
    for (const QString& p : {stale, legacy, someoneElse})
        writeTestFile(p, "old");

    std::vector<QImage> delivered;
    for (int i = 0; i < 2; ++i)
        g->loadThumbnailImage(
            r, [&](std::optional<QImage> image) { delivered.push_back(image.value_or(QImage())); });
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 2; }));
    // 1000x500 shrinks by 416/1000, so 500 becomes 208.
    EXPECT_EQ(delivered[0].size(), QSize(416, 208));
    EXPECT_EQ(delivered[0].cacheKey(), delivered[1].cacheKey()); // one generation, one image

    const QString file =
        QDir(f.thumbnails()).filePath(HistoryThumbnailGenerator::cacheKey(r) + QStringLiteral(".jpg"));
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage written = reader.read();
    EXPECT_EQ(written.size(), QSize(416, 208));
    // JPEG is lossy, so the red of 200 is matched with a tolerance.
    EXPECT_NEAR(qRed(written.pixel(200, 100)), 200, 12);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].second, file);
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(legacy));
    EXPECT_TRUE(QFileInfo::exists(someoneElse));

    // Deleting drops the file and the memory entry; with the source gone nothing comes back.
    g->deleteThumbnail(r.id);
    EXPECT_FALSE(QFileInfo::exists(file));
    // With the source still there the load could make the thumbnail again, and a leftover memory
    // entry would go unnoticed.
    QFile::remove(png);
    EXPECT_EQ(load(*g, r), std::nullopt);
    EXPECT_TRUE(f.logger.contains(QStringLiteral("History thumbnail skipped; source file missing")));
    // A generator without a reader of its own, and its pictures, leave the movie module unloaded.
    EXPECT_FALSE(MediaBackendModule::isLoaded());
}

TEST_F(ThumbnailTest, AThumbnailOnDiskServesARecordWhoseFileIsGone) {
    const QString png = f.home.filePath(QStringLiteral("tall.png"));
    QImage source(300, 900, QImage::Format_RGB32);
    source.fill(Qt::blue);
    ASSERT_TRUE(source.save(png));
    const auto r = record(png, CaptureHistoryType::screenshot);
    {
        // The first generator ends with this block, so its memory goes and the file is what
        // remains. 300x900 is limited by its height: 300 * 416 / 900 is 138.67, cut to 138.
        auto g = generator();
        ASSERT_EQ(load(*g, r)->size(), QSize(138, 416));
    }
    QFile::remove(png);
    auto fresh = generator(); // empty memory
    auto image = load(*fresh, r);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(138, 416));
    EXPECT_EQ(updates.size(), 1u); // served from disk: the store is not touched again
}

TEST_F(ThumbnailTest, MoviesUseTheirFrameThroughTheMediaReader) {
    const QString movie = f.home.filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(makeWithFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("testsrc=size=1280x720:rate=10:duration=2"),
                                QStringLiteral("-c:v"), QStringLiteral("mpeg4"), movie},
                               60000, QProcess::SeparateChannels)
                    .ok);
    auto g = generator();
    auto image = load(*g, record(movie, CaptureHistoryType::video, 2.0));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(416, 234));

    FakeMediaFrameReader broken;
    broken.error = MediaError{QStringLiteral("no video track"), -1};
    auto g2 = generator(&broken);
    // A new record has a new id, so the thumbnail made above cannot serve it and the reader is
    // asked. The clip lasts 2 seconds, but the request is for 0.2: the time comes from the
    // record's duration of 0.4, not from the file.
    EXPECT_EQ(load(*g2, record(movie, CaptureHistoryType::video, 0.4)), std::nullopt);
    ASSERT_EQ(broken.requests().size(), 1u);
    EXPECT_DOUBLE_EQ(broken.requests()[0].seconds, 0.2);
    EXPECT_EQ(broken.requests()[0].maximumSize, QSize(416, 416));
    EXPECT_TRUE(logged(f.logger, QStringLiteral("History video thumbnail generation failed")));
}

TEST_F(ThumbnailTest, MemoryCacheHonoursCountAndCost) {
    ThumbnailMemoryCache cache(3, 100);
    // The fourth entry exceeds the count of 3 and pushes out 0, the least recently used.
    for (int i = 0; i < 4; ++i)
        cache.setObject(QString::number(i), QImage(1, 1, QImage::Format_RGB32), 10);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_FALSE(cache.object(QStringLiteral("0")));
    ASSERT_TRUE(cache.object(QStringLiteral("1"))); // now the most recent
    // From oldest to newest use the order is now 2, 3, 1. Adding 85 breaks both limits: dropping 2
    // leaves three entries costing 105, still over 100, so 3 goes as well, and 1 and big remain at
    // 95.
    cache.setObject(QStringLiteral("big"), QImage(1, 1, QImage::Format_RGB32), 85);
    EXPECT_TRUE(cache.object(QStringLiteral("big")));
    EXPECT_LE(cache.totalCost(), 100);
    EXPECT_FALSE(cache.object(QStringLiteral("2")));
}

} // namespace
