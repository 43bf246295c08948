#include "App/UnusedMemoryRelease.h"
#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"
#include "Shared/Wallpaper/SystemWallpaperManager.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// What an editor's paint leaves for its next repaint: a zoom block with its symbol, and the
// thumbnail of a wallpaper of the picker.
struct EditorPictures {
    QTemporaryDir dir;
    QUrl wallpaper;

    void paint() {
        QImage row(300, 32, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&row);
        SegmentBlockPainter::Frame frame;
        frame.blockX = 10;
        frame.blockWidth = 200;
        SegmentBlockPainter::Body body;
        body.fill = QColor(30, 120, 250);
        SegmentBlockPainter::paintBlock(p, frame, body, [](QPainter& q, const QRectF& content) {
            SegmentBlockPainter::paintSymbol(q, content.left(), content.center().y(), u"plus.magnifyingglass",
                                             12, Qt::white);
        });
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = dir.filePath(QStringLiteral("wallpaper.png"));
        ASSERT_TRUE(picture.save(path));
        wallpaper = QUrl::fromLocalFile(path);
        bool loaded = false;
        SystemWallpaperManager::shared().loadThumbnail({wallpaper, std::nullopt, QStringLiteral("wallpaper")},
                                                       [&](std::optional<QImage>) { loaded = true; });
        ASSERT_TRUE(waitUntil([&] { return loaded; }));
    }
    bool kept() const {
        return SegmentBlockPainter::cachedImageCount() > 0 &&
               SystemWallpaperManager::shared().cachedThumbnail(wallpaper).has_value();
    }
    bool emptied() const {
        return SegmentBlockPainter::cachedImageCount() == 0 &&
               !SystemWallpaperManager::shared().cachedThumbnail(wallpaper).has_value();
    }
};

} // namespace

// A closed editor's pictures go with the release once no window of ours is shown, and stay while
// one still is (its next repaint draws with them).
TEST(UnusedMemoryRelease, ThePicturesTheEditorsKeptGoOnceTheLastWindowHasBeenHidden) {
    struct Case {
        int open;
        int hidden;
        bool emptied;
    };
    for (const Case c : {Case{2, 1, false}, Case{1, 1, true}, Case{2, 2, true}}) {
        SCOPED_TRACE(testing::Message() << c.open << " windows open, " << c.hidden << " hidden");
        std::vector<std::unique_ptr<QWidget>> windows;
        for (int i = 0; i < c.open; ++i) {
            windows.push_back(std::make_unique<QWidget>());
            windows.back()->resize(200, 100);
            windows.back()->show();
        }
        EditorPictures pictures;
        pictures.paint();
        // The launch's release comes while the windows are shown: it keeps them.
        auto release = std::make_unique<UnusedMemoryRelease>(*qGuiApp, 10);
        ASSERT_TRUE(waitUntil([&] { return !release->isSettling(); }));
        EXPECT_TRUE(pictures.kept());
        for (int i = 0; i < c.hidden; ++i)
            windows[size_t(i)]->hide();
        ASSERT_TRUE(release->isSettling());
        ASSERT_TRUE(waitUntil([&] { return !release->isSettling(); }));
        EXPECT_EQ(pictures.emptied(), c.emptied);
        EXPECT_EQ(pictures.kept(), !c.emptied);
    }
}

namespace {

// Whether the page holding `address` is mapped in this process now (the kernel's page map).
bool pagePresent(const void* address) {
    QFile map(QStringLiteral("/proc/self/pagemap"));
    quint64 entry = 0;
    const auto page = quintptr(::sysconf(_SC_PAGESIZE));
    if (!map.open(QIODevice::ReadOnly) || !map.seek(qint64(quintptr(address) / page * sizeof entry)) ||
        map.read(reinterpret_cast<char*>(&entry), sizeof entry) != sizeof entry)
        return true;
    return entry >> 63;
}

} // namespace

// What a closed window's work frees after the release (a movie's decoding that ends late) goes
// back with a release soon after, while no window is shown; what a shown window's opening frees
// (its frame strip's decoder, its size estimate's encoder) goes back once the opening has settled,
// the window still shown.
TEST(UnusedMemoryRelease, WhatIsFreedAfterTheReleaseGoesBackSoonAfter) {
    // The tests are linked with the sanitizer's runtime when the code under them is built with it.
    if (::dlsym(RTLD_DEFAULT, "__asan_init"))
        GTEST_SKIP() << "the sanitizer's allocator holds freed blocks back and keeps heaps of its own";
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "the window still shown" : "the window hidden");
        auto release = std::make_unique<UnusedMemoryRelease>(*qGuiApp, 30);
        ASSERT_TRUE(waitUntil([&] { return !release->isSettling(); }));
        // 10 MB of blocks below the allocator's mapping bound, in its heap, with one kept after them so
        // that freeing them leaves no free top the allocator would give back by itself.
        constexpr std::size_t blockSize = 64 * 1024;
        std::vector<char*> blocks;
        for (int i = 0; i < 160; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(blockSize)));
            std::memset(blocks.back(), 1, blockSize);
        }
        // Of a block's size: a small one would come from the allocator's caches of freed ones.
        std::unique_ptr<char, decltype(&std::free)> kept(static_cast<char*>(std::malloc(blockSize)),
                                                         &std::free);
        std::memset(kept.get(), 1, blockSize);
        // Small, and painted before the frees: a backing store drawn late on a loaded machine
        // would otherwise be carved out of the freed blocks, which are then in use again.
        QWidget window;
        window.resize(8, 8);
        window.show();
        window.repaint();
        if (!shown)
            window.hide();
        // Freed once the release after the hide has run (its timer is due first), or while the
        // window shows.
        QTimer::singleShot(45, Qt::PreciseTimer, [&] {
            for (char* block : blocks)
                std::free(block);
        });
        const auto stillMapped = [&] {
            return std::ranges::count_if(blocks,
                                         [&](char* block) { return pagePresent(block + blockSize / 2); });
        };
        if (!shown) {
            ASSERT_TRUE(release->isSettling());
            ASSERT_TRUE(waitUntil([&] { return !release->isSettling(); }));
            EXPECT_LT(stillMapped(), 16) << "of " << blocks.size() << " freed blocks";
        } else {
            EXPECT_TRUE(waitUntil([&] { return stillMapped() < 16; }))
                << stillMapped() << " of " << blocks.size() << " freed blocks still mapped";
            EXPECT_TRUE(window.isVisible());
        }
    }
}
