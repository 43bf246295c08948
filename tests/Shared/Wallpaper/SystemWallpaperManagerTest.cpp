/*
 * Checks a wallpaper manager against real picture files in a temporary home, with its defaults
 * file kept there too. The fixture makes the pictures, plants or reads back the stored custom
 * entries as raw JSON, and builds managers over the same defaults, so a second manager shows what
 * survives a restart. Default wallpapers are ready when the load call returns, while uncached
 * thumbnails and previews come through callbacks, so those tests spin the event loop until a
 * result is in. The last test drives the image cache by itself, without the fixture.
 */
#include "Shared/Wallpaper/SystemWallpaperManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <memory>

namespace {

class SystemWallpaperManagerTest : public ::testing::Test {
protected:
    // Declared first because the two members below build their paths from it; it is also destroyed
    // last, after the defaults that live inside it.
    TempHome home;
    UserDefaults defaults{home.filePath(QStringLiteral("defaults.json"))};
    // Only a path: the folder does not exist until a test puts a picture under it.
    QString resources = home.filePath(QStringLiteral("resources"));

    // Call it again within a test to imitate a relaunch, since both managers read the same
    // defaults.
    std::unique_ptr<SystemWallpaperManager> make(QStringList systemFolders = {}) {
        return std::make_unique<SystemWallpaperManager>(defaults, QStringList{resources}, systemFolders);
    }
    QString picture(const QString& name, QSize size = QSize(300, 200)) const {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = home.filePath(name);
        // QImage::save does not create missing folders, so nested names such as "pics/sea.jpg"
        // need this first. The file format then follows from the extension.
        QDir().mkpath(QFileInfo(path).path());
        image.save(path);
        return path;
    }
    QJsonArray stored() const {
        // A missing or malformed value parses to a null document, whose array is empty, so both
        // count as no entries here.
        return QJsonDocument::fromJson(defaults.data(SystemWallpaperManager::customWallpaperBookmarkKey))
            .array();
    }
    // Writes the store without going through a manager, so a test can plant entries that adding
    // would refuse. Call it before making the manager that is to read them.
    void storeEntries(const QList<QByteArray>& bookmarks) {
        QJsonArray array;
        // The bookmark is the path's bytes in base64, because a JSON string cannot carry arbitrary
        // bytes such as ff fe.
        for (const QByteArray& b : bookmarks)
            array.append(QJsonObject{{QStringLiteral("bookmarkData"), QString::fromLatin1(b.toBase64())}});
        defaults.set(SystemWallpaperManager::customWallpaperBookmarkKey,
                     QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
};

TEST_F(SystemWallpaperManagerTest, TheGeneratedDefaultsAreAllFound) {
    SystemWallpaperManager manager(
        defaults, {qEnvironmentVariable("ZR_BINARY_DIR") + QStringLiteral("/share/zurivedizoduvu")}, {});
    manager.loadDefaultWallpapers();
    const auto items = manager.defaultWallpapers();
    // Stops the test on a wrong count, since the checks below index items 0 and 11.
    ASSERT_EQ(items.size(), 12);
    EXPECT_EQ(items[0].name, QStringLiteral("Tide Blue"));
    EXPECT_EQ(items[11].name, QStringLiteral("Aurora Light"));
    EXPECT_FALSE(manager.accessDenied());
    for (const auto& item : items) {
        const QImage image(item.fullImageURL.toLocalFile());
        // A file that cannot be decoded gives a null image of width 0, so this also proves that
        // each picture loads.
        EXPECT_GE(image.width(), 2048) << item.name.toStdString();
    }
}

TEST_F(SystemWallpaperManagerTest, DefaultsComeFromTheResourceFoldersThenTheSystemFolder) {
    // The two resource pictures lie in different subfolders, so both layouts are searched. The
    // names come from the files: "default-tide-blue" becomes "Tide Blue".
    picture(QStringLiteral("resources/Resources/Wallpapers/default-graphite.jpg"));
    picture(QStringLiteral("resources/Wallpapers/default-tide-blue.jpg"));
    picture(QStringLiteral("backgrounds/Mountain.png"));
    picture(QStringLiteral("backgrounds/gnome/Leaves.jpg"));
    writeTestFile(home.filePath(QStringLiteral("backgrounds/readme.txt")), "not a picture");
    auto manager = make({home.filePath(QStringLiteral("backgrounds"))});
    QSignalSpy loading(manager.get(), &SystemWallpaperManager::isLoadingChanged);
    manager->loadDefaultWallpapers();
    QStringList names;
    for (const auto& item : manager->defaultWallpapers())
        names << item.name;
    // Tide Blue leads although Graphite was created first, the picture in the system folder
    // precedes the one in its subfolder, and the text file is left out.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Tide Blue"), QStringLiteral("Graphite"),
                                  QStringLiteral("Mountain"), QStringLiteral("Leaves")}));
    // One load changes the flag twice, on and off again. The count stays at 2 after the second
    // call, so a finished load is not repeated.
    EXPECT_EQ(loading.count(), 2);
    manager->loadDefaultWallpapers();
    EXPECT_EQ(loading.count(), 2);
}

TEST_F(SystemWallpaperManagerTest, NothingFoundIsAccessDenied) {
    // No system folders are given and the resource folder was never created, so there is nothing
    // to find.
    auto manager = make();
    manager->loadDefaultWallpapers();
    EXPECT_TRUE(manager->defaultWallpapers().isEmpty());
    EXPECT_TRUE(manager->accessDenied());
}

TEST_F(SystemWallpaperManagerTest, AddingTwiceOrThroughDotSegmentsGivesTheFirstItem) {
    auto manager = make();
    const QString path = picture(QStringLiteral("pics/sea.jpg"));
    const auto first = manager->addCustomWallpaper(QUrl::fromLocalFile(path));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, QStringLiteral("sea"));
    const QByteArray storedBefore = defaults.data(SystemWallpaperManager::customWallpaperBookmarkKey);
    // The folder "x" does not exist, so the match must come from cleaning the path as text; asking
    // the file system to walk through it would fail.
    EXPECT_EQ(manager->addCustomWallpaper(
                  QUrl::fromLocalFile(home.filePath(QStringLiteral("pics/./x/../sea.jpg")))),
              first);
    EXPECT_EQ(manager->customWallpapers().size(), 1);
    // Compares the raw bytes, so a repeated add must leave the stored value exactly as it was.
    EXPECT_EQ(defaults.data(SystemWallpaperManager::customWallpaperBookmarkKey), storedBefore);
    EXPECT_EQ(stored()[0].toObject().keys(), QStringList{QStringLiteral("bookmarkData")});
    EXPECT_FALSE(
        manager->addCustomWallpaper(QUrl::fromLocalFile(home.filePath(QStringLiteral("pics/none.jpg")))));
    // Remembered across launches.
    auto again = make();
    ASSERT_EQ(again->customWallpapers().size(), 1);
    EXPECT_EQ(again->customWallpapers()[0].fullImageURL, QUrl::fromLocalFile(path));
}

TEST_F(SystemWallpaperManagerTest, ABadStoreIsLeftAsItIs) {
    defaults.set(SystemWallpaperManager::customWallpaperBookmarkKey, QByteArray("not json"));
    auto manager = make();
    EXPECT_TRUE(manager->customWallpapers().isEmpty());
    // Text that does not parse is kept, unlike a list that parses but holds only dead entries,
    // which is removed from the defaults.
    EXPECT_EQ(defaults.data(SystemWallpaperManager::customWallpaperBookmarkKey), "not json");
}

TEST_F(SystemWallpaperManagerTest, DeadAndDuplicateEntriesAreDroppedFromTheStore) {
    const QString a = picture(QStringLiteral("a.png"));
    // Of the four entries, one names a real file, one is not valid UTF-8, one names a missing
    // file, and the last is a.png again once "x/.." is cleaned away. One survives, in memory and
    // in the store.
    storeEntries({a.toUtf8(), QByteArray("\xff\xfe"), home.filePath(QStringLiteral("gone.png")).toUtf8(),
                  home.filePath(QStringLiteral("x/../a.png")).toUtf8()});
    auto manager = make();
    ASSERT_EQ(manager->customWallpapers().size(), 1);
    EXPECT_EQ(stored().size(), 1);

    storeEntries({QByteArray("relative/path.png"), home.filePath(QStringLiteral("gone.png")).toUtf8()});
    auto empty = make();
    EXPECT_TRUE(empty->customWallpapers().isEmpty());
    // With no entry left the key itself goes, rather than an empty array being stored.
    EXPECT_FALSE(defaults.hasStoredValue(SystemWallpaperManager::customWallpaperBookmarkKey));
}

TEST_F(SystemWallpaperManagerTest, RemovingTheMiddleItemKeepsTheOrder) {
    auto manager = make();
    const auto a = manager->addCustomWallpaper(QUrl::fromLocalFile(picture(QStringLiteral("a.png"))));
    const auto b = manager->addCustomWallpaper(QUrl::fromLocalFile(picture(QStringLiteral("b.png"))));
    const auto c = manager->addCustomWallpaper(QUrl::fromLocalFile(picture(QStringLiteral("c.png"))));
    QSignalSpy changed(manager.get(), &SystemWallpaperManager::customWallpapersChanged);
    // This item was never added, so removing it must not raise the change signal.
    manager->removeCustomWallpaper(SystemWallpaperManager::WallpaperItem{
        QUrl::fromLocalFile(home.filePath(QStringLiteral("z.png"))), {}, {}});
    EXPECT_EQ(changed.count(), 0);
    manager->removeCustomWallpaper(*b);
    EXPECT_EQ(manager->customWallpapers(), (QList<SystemWallpaperManager::WallpaperItem>{*a, *c}));
    const QJsonArray entries = stored();
    ASSERT_EQ(entries.size(), 2);
    // Index 1 held b.png before the removal; c.png has moved up into its place, which shows the
    // store keeps the same order as the list.
    EXPECT_EQ(
        QByteArray::fromBase64(entries[1].toObject()[QStringLiteral("bookmarkData")].toString().toLatin1()),
        home.filePath(QStringLiteral("c.png")).toUtf8());
    // Removal forgets the entry and leaves the user's picture on the disk.
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("b.png"))));
}

TEST_F(SystemWallpaperManagerTest, ThumbnailsShareOneDecodeAndArriveInOrder) {
    auto manager = make();
    const SystemWallpaperManager::WallpaperItem item{
        QUrl::fromLocalFile(picture(QStringLiteral("big.png"), QSize(960, 480))), {}, QStringLiteral("big")};
    QList<int> order;
    std::optional<QImage> delivered;
    EXPECT_FALSE(manager->cachedThumbnail(item.fullImageURL)) << "the cache alone, no load";
    // The decode runs on the global pool: with every thread of it held, it cannot end before the
    // third request, however fast it would be.
    // The holders own the semaphores: one woken late still touches its semaphore after the test
    // would have left, on a thread of a pool that outlives it.
    QThreadPool* pool = QThreadPool::globalInstance();
    struct Gate {
        QSemaphore held;
        QSemaphore release;
    };
    const auto gate = std::make_shared<Gate>();
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([gate] {
            gate->held.release();
            gate->release.acquire();
        });
    // Returns only when each holder has started. With 4 threads, 4 holders release one permit each
    // and this takes all 4, so no thread is free for the decode.
    gate->held.acquire(pool->maxThreadCount());
    for (int i = 0; i < 3; ++i)
        manager->loadThumbnail(item, [&, i](std::optional<QImage> image) {
            order << i;
            delivered = image;
        });
    // One permit for each holder; with fewer, some pool threads would stay blocked.
    gate->release.release(pool->maxThreadCount());
    // Still empty even with the threads free again: results are delivered by the event loop, which
    // first runs in the wait below.
    EXPECT_TRUE(order.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 10000);
    EXPECT_EQ(order, (QList<int>{0, 1, 2}));
    ASSERT_TRUE(delivered);
    // The longer side goes from 960 to 96, a factor of 10, so 480 becomes 48.
    EXPECT_EQ(delivered->size(), QSize(96, 48));
    ASSERT_TRUE(manager->cachedThumbnail(item.fullImageURL));
    EXPECT_EQ(manager->cachedThumbnail(item.fullImageURL)->size(), QSize(96, 48));
    // Cached now: delivered at once.
    bool immediate = false;
    manager->loadThumbnail(item, [&](std::optional<QImage> image) { immediate = image.has_value(); });
    // No event loop has run since the request, so the callback must have been called inside
    // loadThumbnail.
    EXPECT_TRUE(immediate);
}

TEST_F(SystemWallpaperManagerTest, SmallPicturesKeepTheirSizeAndFailuresAreRetried) {
    auto manager = make();
    const SystemWallpaperManager::WallpaperItem small{
        QUrl::fromLocalFile(picture(QStringLiteral("s.png"), QSize(40, 30))), {}, {}};
    // The outer optional tells whether the callback came, the inner one whether it brought an
    // image; a single optional could not tell a failure from no answer yet.
    std::optional<std::optional<QImage>> result;
    manager->loadThumbnail(small, [&](std::optional<QImage> image) { result = image; });
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    // Smaller than the 96 pixel limit, so it is not scaled up.
    EXPECT_EQ((*result)->size(), QSize(40, 30));

    const QString broken = home.filePath(QStringLiteral("broken.png"));
    writeTestFile(broken, "not an image");
    int failures = 0;
    const SystemWallpaperManager::WallpaperItem bad{QUrl::fromLocalFile(broken), {}, {}};
    manager->loadThumbnail(bad, [&](std::optional<QImage> image) { failures += image ? 0 : 1; });
    QTRY_COMPARE_WITH_TIMEOUT(failures, 1, 10000);
    manager->loadThumbnail(bad, [&](std::optional<QImage> image) { failures += image ? 0 : 1; });
    EXPECT_EQ(failures, 1); // not cached: decoded again, later
    QTRY_COMPARE_WITH_TIMEOUT(failures, 2, 10000);
}

TEST_F(SystemWallpaperManagerTest, PreviewsAreDownsampledAndCached) {
    auto manager = make();
    const QUrl url = QUrl::fromLocalFile(picture(QStringLiteral("huge.png"), QSize(4096, 1024)));
    std::optional<QImage> preview;
    manager->loadPreviewImage(url, [&](std::optional<QImage> image) { preview = image; });
    // Nothing is cached yet, so the first request must return before its image is delivered.
    EXPECT_FALSE(preview);
    QTRY_VERIFY_WITH_TIMEOUT(preview.has_value(), 10000);
    // Halved from 4096 by 1024, which keeps the proportions.
    EXPECT_EQ(preview->size(), QSize(2048, 512));
    bool immediate = false;
    manager->loadPreviewImage(url, [&](std::optional<QImage> image) { immediate = image.has_value(); });
    EXPECT_TRUE(immediate);
}

TEST(BoundedImageCacheTest, BoundedInEntriesAndInBytes) {
    // Room for three entries and for 120000 bytes, which is exactly three tiles of 100 by 100
    // pixels at 4 bytes each.
    BoundedImageCache cache(3, 3 * 100 * 100 * 4);
    const QImage tile(100, 100, QImage::Format_ARGB32);
    for (int i = 0; i < 5; ++i)
        cache.insert(QString::number(i), tile);
    // Tiles 0 to 4 went in, so 0 and 1 were pushed out and 2, 3 and 4 remain.
    EXPECT_EQ(cache.count(), 3);
    EXPECT_FALSE(cache.object(QStringLiteral("0")));
    EXPECT_TRUE(cache.object(QStringLiteral("2"))); // now the most recent
    // Adds 60000 bytes to a full 120000. Dropping tile 3 leaves 140000, still too much, so tile 4
    // goes too and the total is 100000. Tile 2 stays because the lookup above renewed it.
    cache.insert(QStringLiteral("big"), QImage(150, 100, QImage::Format_ARGB32));
    EXPECT_LE(cache.totalBytes(), 3 * 100 * 100 * 4);
    EXPECT_TRUE(cache.object(QStringLiteral("2")));
    EXPECT_FALSE(cache.object(QStringLiteral("3")));
    // At 640000 bytes it exceeds the whole limit by itself, so it is not kept at all.
    cache.insert(QStringLiteral("too big"), QImage(400, 400, QImage::Format_ARGB32));
    EXPECT_FALSE(cache.object(QStringLiteral("too big")));
}

} // namespace
