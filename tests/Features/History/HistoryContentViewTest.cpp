#include "Features/History/Components/HistoryCardView.h"
#include "Features/History/Components/HistoryCompactCarouselView.h"
#include "Features/History/Components/HistoryFloatingContentView.h"
#include "Features/History/HistoryBackdropView.h"
#include "Features/History/HistoryWindowController.h"
#include "Features/History/Managers/HistoryFloatingManager.h"
#include "Services/History/HistoryTestSupport.h"
#include "Services/History/HistoryThumbnailGenerator.h"
#include "support/ViewRendering.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct ContentFixture {
    HistoryFixture history;
    std::unique_ptr<CaptureHistoryStore> store = history.makeStore();
    std::unique_ptr<HistoryFloatingManager> manager;
    HistoryThumbnailGenerator thumbnails{
        HistoryThumbnailGenerator::Dependencies{history.thumbnails(), nullptr, {}}};
    std::unique_ptr<HistoryFloatingContentView> view;
    bool dark = false;

    ContentFixture() {
        HistoryFloatingManager::Dependencies deps;
        deps.defaults = &history.defaults;
        deps.panel.activeVisibleFrame = [] { return QRect(0, 0, 1920, 1056); };
        deps.panel.primaryInRoot = [] { return QRect(0, 0, 1920, 1080); };
        manager = std::make_unique<HistoryFloatingManager>(std::move(deps));
    }
    void makeView(bool translucent) {
        HistoryFloatingContentView::Dependencies deps;
        deps.manager = manager.get();
        deps.store = store.get();
        deps.thumbnails = &thumbnails;
        deps.defaults = &history.defaults;
        deps.isDark = [this] { return dark; };
        deps.hasCompositingManager = [translucent] { return translucent; };
        view = std::make_unique<HistoryFloatingContentView>(deps);
        view->resize(920, 316);
    }
    CaptureHistoryRecord capture(const QString& name, QColor color, int minutesAgo,
                                 CaptureHistoryType type = CaptureHistoryType::screenshot) {
        const QString path = history.home.filePath(name);
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(color);
        QPainter(&image).fillRect(40, 40, 120, 80, QColor(255, 255, 255));
        image.save(path, "PNG");
        auto r = history.insertRow(path, QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo), type);
        store->refreshRecords();
        return r;
    }
};

} // namespace

TEST(HistoryFloatingContentView, StripShowsTheNewestOfTheFilterAndFollowsTheSelection) {
    ContentFixture f;
    for (int i = 0; i < 12; ++i)
        f.capture(QStringLiteral("s%1.png").arg(i), QColor(200, 40, 40), 30 - i);
    const auto video = f.capture(QStringLiteral("v.mp4"), QColor(0, 0, 0), 1, CaptureHistoryType::video);
    f.makeView(false);
    EXPECT_EQ(f.view->compactRecords().size(), 10);
    EXPECT_EQ(f.view->selectedId(), video.id) << "the newest is selected";
    f.view->selectCompactFilter(CaptureHistoryType::screenshot);
    ASSERT_EQ(f.view->carousel()->cards().size(), 10);
    EXPECT_EQ(f.view->carousel()->cards().first()->record().fileName, QStringLiteral("s11.png"));
    EXPECT_EQ(f.view->selectedId(), f.view->carousel()->cards().first()->record().id);
    f.view->selectCompactFilter(CaptureHistoryType::gif);
    EXPECT_TRUE(f.view->compactRecords().isEmpty());
    EXPECT_EQ(f.view->selectedId(), std::nullopt);
    EXPECT_EQ(f.view->compactScrollOffset(), 0);
    // A stored negative count shows the empty strip rather than failing.
    f.manager->setMaxDisplayedItems(-4);
    f.view->selectCompactFilter(std::nullopt);
    EXPECT_TRUE(f.view->compactRecords().isEmpty());
}

TEST(HistoryFloatingContentView, RendersInEveryStyle) {
    for (const bool withCards : {false, true})
        for (const bool dark : {false, true})
            for (const auto style : {HistoryBackgroundStyle::hud, HistoryBackgroundStyle::solid}) {
                ContentFixture f;
                f.dark = dark;
                f.history.defaults.set(HistoryBackgroundStyles::storageKey, toRaw(style));
                if (withCards) {
                    f.capture(QStringLiteral("green.png"), QColor(30, 170, 80), 90);
                    f.capture(QStringLiteral("blue.png"), QColor(30, 90, 200), 5);
                }
                f.makeView(style == HistoryBackgroundStyle::hud);
                f.view->show();
                if (withCards) {
                    ASSERT_EQ(f.view->compactRecords().first().fileName, QStringLiteral("blue.png"));
                    EXPECT_EQ(f.view->selectedId(), f.view->compactRecords().first().id);
                    EXPECT_TRUE(f.view->carousel()->cards().first()->isSelected());
                }
                if (withCards) {
                    ASSERT_TRUE(waitUntil(
                        [&] {
                            for (HistoryCardView* card : f.view->carousel()->cards())
                                if (!card->hasThumbnail())
                                    return false;
                            return true;
                        },
                        10000));
                }
                QImage image(920, 316, QImage::Format_ARGB32);
                image.fill(dark ? QColor(20, 20, 24) : QColor(200, 205, 215)); // the desktop beneath
                QPainter p(&image);
                f.view->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
                p.end();
                const QString name =
                    QStringLiteral("history-panel-%1-%2-%3")
                        .arg(toRaw(style), dark ? QStringLiteral("dark") : QStringLiteral("light"),
                             withCards ? QStringLiteral("cards") : QStringLiteral("empty"));
                ViewRendering::saveArtifact(image, name);
                // Inside the rounded corner the panel's surface shows, outside it the desktop.
                const QColor inside = image.pixelColor(460, 8);
                EXPECT_NE(inside, image.pixelColor(1, 1)) << name.toStdString();
                if (style == HistoryBackgroundStyle::solid) {
                    EXPECT_TRUE(ViewRendering::near(inside, HistoryBackdropView::solidColor(dark), 3))
                        << name.toStdString();
                }
                const int accent =
                    ViewRendering::countPixels(image, QRect(0, 60, 920, 256), [](const QColor& c) {
                        return c.blue() > 200 && c.red() < 60 && c.green() > 100 && c.green() < 160;
                    });
                if (withCards) {
                    EXPECT_GT(accent, 300)
                        << "the selected card's accent border and Restore, " << name.toStdString();
                } else {
                    EXPECT_EQ(accent, 0) << name.toStdString();
                }
            }
}
