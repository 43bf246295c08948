#include "App/UnusedMemoryRelease.h"
#include "Features/VideoEditor/Components/Timeline/SegmentBlockPainter.h"
#include "Shared/Wallpaper/SystemWallpaperManager.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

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
