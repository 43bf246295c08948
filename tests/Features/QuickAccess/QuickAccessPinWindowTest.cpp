/*
 * Exercises pinned capture windows, from plain arithmetic up to real windows on screen. The first
 * tests feed numbers to the sizing, zoom, drag and scroll-step code; the later ones write PNG
 * files into a temporary directory and check the drag files and windows made from them. A pin is
 * opened through its manager, which then hands out the window and the state for the item's id;
 * tests change the state or click the view and look at the other side. Decoding, fades and zoom
 * animations end later, so those checks poll with a time limit.
 */
#include "Features/QuickAccess/Components/QuickAccessPinWindow.h"
#include "Features/QuickAccess/Components/QuickAccessPinDragHandleView.h"
#include "Features/QuickAccess/Components/QuickAccessPinWindowView.h"
#include "Features/QuickAccess/Managers/QuickAccessPinWindowManager.h"
#include "Features/QuickAccess/Models/PinWindowDragDecider.h"
#include "Features/QuickAccess/Models/QuickAccessPinWindowSizing.h"
#include "Features/QuickAccess/Models/QuickAccessPinWindowState.h"
#include "support/ViewRendering.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace Sizing = QuickAccessPinWindowSizing;

TEST(QuickAccessPinWindowSizing, FitsImagesToTheScreen) {
    struct Case {
        QSizeF image, visible, base, max;
    };
    // On 1440 × 900 the maximum is 78 % of each side, 1123.2 × 702; on a width of 1920 it is 1440,
    // not 1497.6, so a cap applies as well. 100 × 60 grows threefold, until its height is 180. 50
    // × 2000 shrunk to a height of 702 would be 17.55 wide, so the width is raised to 240 and the
    // base gives up the image's proportions.
    const std::vector<Case> cases{
        {{100, 60}, {1440, 900}, {300, 180}, {1123.2, 702}},
        {{4000, 3000}, {1920, 1080}, {1123.2, 842.4}, {1440, 842.4}},
        {{50, 2000}, {1440, 900}, {240, 702}, {1123.2, 702}},
    };
    for (const auto& c : cases) {
        const auto sizes = Sizing::sizes(c.image, c.visible);
        // The products behind these sizes are not exact in binary, hence the tolerance; the image
        // width tells which case failed.
        EXPECT_NEAR(sizes.base.width(), c.base.width(), 1e-6) << c.image.width();
        EXPECT_NEAR(sizes.base.height(), c.base.height(), 1e-6) << c.image.width();
        EXPECT_NEAR(sizes.max.width(), c.max.width(), 1e-6);
        EXPECT_NEAR(sizes.max.height(), c.max.height(), 1e-6);
    }
    // A frame too large for the screen shrinks to leave 24 on every side: 1440 − 48 = 1392 and 900
    // − 48 = 852.
    EXPECT_EQ(Sizing::constrainedFrame({-100, 50, 2000, 1500}, {0, 0, 1440, 900}), QRectF(24, 24, 1392, 852));
}

TEST(QuickAccessPinWindowState, ZoomLimitsPercentAndMenu) {
    // The maximum size would allow 1123.2 / 300 = 3.744, yet zoom ends at 2.
    QuickAccessPinWindowState small({}, {}, {}, {}, {300, 180}, {1123.2, 702});
    EXPECT_DOUBLE_EQ(small.minimumZoomFactor(), 1);
    EXPECT_DOUBLE_EQ(small.maximumZoomFactor(), 2);
    // The tighter side decides the upper limit: the width has room for 1440 / 1123.2 ≈ 1.28, but
    // the height is already at its maximum, so nothing above 1 is allowed or offered in the menu.
    QuickAccessPinWindowState big({}, {}, {}, {}, {1123.2, 842.4}, {1440, 842.4});
    EXPECT_DOUBLE_EQ(big.minimumZoomFactor(), 0.4);
    EXPECT_DOUBLE_EQ(big.maximumZoomFactor(), 1);
    EXPECT_EQ(big.zoomMenuPercents(), (QList<int>{50, 75, 100}));

    QuickAccessPinWindowState s({}, {}, {}, {}, {800, 500}, {1200, 1000});
    EXPECT_EQ(s.setZoomFactor(1.25), QSizeF(1000, 625));
    EXPECT_EQ(s.zoomPercent(), 125);
    // 87.5 % rounds up to 88, and since that is none of the regular steps, the menu takes it in at
    // its sorted place. The steps end at 150 because 1200 / 800 = 1.5.
    s.setZoomFactor(0.875);
    EXPECT_EQ(s.zoomPercent(), 88);
    EXPECT_EQ(s.zoomMenuPercents(), (QList<int>{50, 75, 88, 100, 125, 150}));
    s.setZoomFactor(1.004);
    EXPECT_EQ(s.zoomPercent(), 100);
    EXPECT_EQ(s.setZoomFactor(9), QSizeF(1200, 750)); // clamped to 1.5
}

TEST(PinWindowDragDecider, HandsTheDragToTheWindowOrTheSystem) {
    PinWindowDragDecider d;
    // The press lies (10, 10) inside a window at (90, 90); a manual drag keeps that offset. The
    // second argument of each later call is where the window is at that moment.
    d.begin({100, 100}, {10, 10}, {90, 90});
    // About 2.8 from the press is still too little to start a drag; the next call, at a distance
    // of 4, starts one and puts the window at 104 − 10 = 94.
    EXPECT_FALSE(d.dragged({102, 102}, {90, 90}));
    EXPECT_EQ(d.dragged({104, 100}, {90, 90}), QPointF(94, 90));
    EXPECT_TRUE(d.isManual());
    EXPECT_EQ(d.dragged({110, 100}, {94, 90}), QPointF(100, 90));
    // The last answer was (100, 90), but the window is found at (130, 90). From then on the
    // decider gives no more positions, so two movers never fight over the window.
    EXPECT_FALSE(d.dragged({120, 100}, {130, 90})); // someone else moved it
    EXPECT_TRUE(std::holds_alternative<PinWindowDragDecider::Native>(d.mode));
    // A new press clears the native mode. Here the window has moved by 3 before the pointer has
    // gone far enough, which is also enough to hand the drag over.
    d.begin({0, 0}, {0, 0}, {0, 0});
    EXPECT_FALSE(d.dragged({1, 1}, {3, 0}));
    EXPECT_TRUE(std::holds_alternative<PinWindowDragDecider::Native>(d.mode));
}

TEST(QuickAccessPinWindow, ZoomStepsFromScrollAndPinch) {
    // Ten units with the first flag set zoom by 0.015, while a single unit without it zooms by
    // 0.02, so the two kinds of input are scaled differently. An empty result means no zoom at
    // all, as for a zero delta, a set last flag or a NaN.
    EXPECT_DOUBLE_EQ(*QuickAccessPinWindow::scrollZoomStep(0, 10, true, false), 0.015);
    EXPECT_DOUBLE_EQ(*QuickAccessPinWindow::scrollZoomStep(0, -1, false, false), -0.02);
    EXPECT_FALSE(QuickAccessPinWindow::scrollZoomStep(0, 10, true, true));
    EXPECT_FALSE(QuickAccessPinWindow::scrollZoomStep(0, 0, true, false));
    EXPECT_DOUBLE_EQ(*QuickAccessPinWindow::magnifyZoomStep(0.5, false), 0.1);
    EXPECT_FALSE(QuickAccessPinWindow::magnifyZoomStep(NAN, false));
}

namespace {
// A capture's file of `size` pixels, its density `scale` pixels a point (72 dpi a point).
QString writeImage(const QString& path, QColor colour, double scale = 1, QSize size = {400, 250}) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    // Qt keeps density as whole dots per metre, so the value is rounded: scale 1 gives 72 / 0.0254
    // ≈ 2834.6, stored as 2835. Sizes worked out from the file can therefore be off by a fraction.
    image.setDotsPerMeterX(int(std::lround(scale * 72 / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(scale * 72 / 0.0254)));
    image.save(path, "PNG");
    return path;
}
} // namespace

// Drag files: named after the pin, encoded by the pin's extension, never over an earlier one;
// a refused drag removes its file, a kept one goes with the handle.
TEST(QuickAccessPinDragHandleView, DragFileNamingAndLifetime) {
    QTemporaryDir dir;
    const QString pinned = writeImage(dir.filePath("Shot 2025-01-02.PNG"), Qt::red);
    QImage shown(40, 30, QImage::Format_ARGB32);
    shown.fill(Qt::green);
    struct Case {
        QString name, expected, format;
    };
    // Of these names just the first exists on disk, so the name comes from the URL alone and the
    // pixels from the image passed in. The extension is lowercased, a missing one becomes png, and
    // tiff keeps its name though the bytes are PNG.
    const std::vector<Case> cases{
        {"Shot 2025-01-02.PNG", "Shot 2025-01-02-pinned.png", "png"},
        {"capture.webp", "capture-pinned.webp", "webp"},
        {"capture.jpeg", "capture-pinned.jpeg", "jpeg"},
        {"noextension", "noextension-pinned.png", "png"},
        {"odd.tiff", "odd-pinned.tiff", "png"},
    };
    for (const auto& c : cases) {
        QuickAccessPinDragHandleView handle(QUrl::fromLocalFile(dir.filePath(c.name)), shown, shown);
        handle.tempCaptureDirectory = dir.path();
        const auto url = handle.makeCurrentImageDragFileURL();
        ASSERT_TRUE(url) << c.name.toStdString();
        EXPECT_EQ(url->fileName(), c.expected);
        EXPECT_EQ(QFileInfo(url->toLocalFile()).dir().dirName(), QStringLiteral("PinDrags"));
        QFile file(url->toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(12);
        // The leading bytes show how the file was really encoded, whatever its extension says;
        // WebP sits in a RIFF container.
        const QByteArray magic = c.format == "png"    ? QByteArray("\x89PNG")
                                 : c.format == "jpeg" ? QByteArray("\xFF\xD8")
                                                      : QByteArray("RIFF");
        EXPECT_TRUE(head.startsWith(magic)) << c.name.toStdString();
        // Leaves the folder empty again, otherwise the first drag below would already get a
        // numbered name.
        QFile::remove(url->toLocalFile());
    }

    auto handle = std::make_unique<QuickAccessPinDragHandleView>(QUrl::fromLocalFile(pinned), shown, shown);
    handle->tempCaptureDirectory = dir.path();
    QStringList dragged;
    bool accept = true;
    // Stands in for the system drag, which would block waiting for a pointer. It owns the mime
    // data and so deletes it, and its result tells whether the drop was accepted. The 40 × 30
    // image is shown as a 120 × 80 preview.
    handle->runDrag = [&](QMimeData* data, const QImage& preview, QPoint) {
        dragged << data->urls().first().toLocalFile();
        EXPECT_EQ(preview.size(), QSize(120, 80));
        delete data;
        return accept;
    };
    handle->beginFileDrag({});
    handle->beginFileDrag({});
    ASSERT_EQ(dragged.size(), 2);
    EXPECT_TRUE(dragged[1].endsWith(QStringLiteral("Shot 2025-01-02-pinned_2.png")));
    EXPECT_TRUE(QFile::exists(dragged[0]) && QFile::exists(dragged[1]));
    // The hook captured this flag by reference, so the next drag is refused.
    accept = false;
    handle->beginFileDrag({});
    EXPECT_FALSE(QFile::exists(dragged[2]));
    handle.reset(); // the pin closes; what a drop accepted stays for the receiving application
    EXPECT_TRUE(QFile::exists(dragged[0]));
    EXPECT_TRUE(QFile::exists(dragged[1]));
    EXPECT_TRUE(QFile::exists(pinned));

    // Without a place to write, the capture's own file goes, and stays.
    QuickAccessPinDragHandleView fallback(QUrl::fromLocalFile(pinned), shown, shown);
    // This drag is refused too, but its file is the capture itself and not a copy, so it must
    // survive.
    fallback.runDrag = [&](QMimeData* data, const QImage&, QPoint) {
        dragged << data->urls().first().toLocalFile();
        delete data;
        return false;
    };
    fallback.beginFileDrag({});
    EXPECT_EQ(dragged.last(), pinned);
    EXPECT_TRUE(QFile::exists(pinned));
}

TEST(QuickAccessPinWindowManager, ShowsLocksZoomsAndClosesPins) {
    QTemporaryDir dir;
    // The manager's callbacks refer to the directory and these lists, so they are declared before
    // it and destroyed after it.
    QStringList closedInStack, reported;
    QuickAccessPinWindowManager pins({[&](const QUuid& id) { closedInStack << id.toString(); },
                                      [&] { return dir.path(); }, [] { return QRectF(0, 0, 1440, 900); }});
    QuickAccessItem item = QuickAccessItem::screenshot(
        QUrl::fromLocalFile(writeImage(dir.filePath("pin.png"), QColor(30, 160, 90))), QImage());
    QuickAccessItem video = QuickAccessItem::video(item.url, QImage(), 3);
    // A video is turned down even though its URL points to a readable image.
    EXPECT_FALSE(pins.show(video, {}));
    ASSERT_TRUE(pins.show(item, [&](const QUuid& id) { reported << id.toString(); }));
    QuickAccessPinWindow* window = pins.window(item.id);
    ASSERT_TRUE(window);
    // Sized from the file's header at once; its pixels are decoded off the main thread.
    EXPECT_EQ(window->size(), QSize(400, 250));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pins.state(item.id)->image().size() == QSize(400, 250); }, 5000));
    EXPECT_EQ(window->size(), QSize(400, 250));
    QuickAccessPinWindowView* view = window->contentView();

    const QImage unlocked = ViewRendering::grab(*window);
    ViewRendering::saveArtifact(unlocked, QStringLiteral("quick-access-pin-unlocked"));
    EXPECT_TRUE(ViewRendering::near(unlocked.pixelColor(200, 125), QColor(30, 160, 90), 8));
    EXPECT_TRUE(view->closeButton()->isVisible());
    EXPECT_TRUE(view->isOverInteractiveControl(view->closeButton()->geometry().center()));
    EXPECT_TRUE(view->isOverInteractiveControl(view->dragHandle()->geometry().center()));
    EXPECT_FALSE(view->isOverInteractiveControl({200, 125}));
    EXPECT_EQ(view->zoomButton()->text(), QStringLiteral("100%"));
    EXPECT_EQ(view->lockButton()->toolTip(), QStringLiteral("Lock and hide on mouse over"));

    view->lockButton()->click();
    EXPECT_FALSE(view->closeButton()->isVisible());
    EXPECT_FALSE(view->dragHandle()->isVisible());
    EXPECT_EQ(view->lockButton()->toolTip(), QStringLiteral("Unlock pinned window"));
    // While locked, input is limited to a 48 × 48 square in the top right corner, starting at x =
    // 400 − 48 = 352.
    EXPECT_EQ(window->inputRect(), QRect(400 - 48, 0, 48, 48));
    window->suspendMouseMonitors(); // the pointer is ours to place
    pins.state(item.id)->setMouseInside(true);
    // The target opacity changes at once, while the displayed one is still on its way down from 1.
    EXPECT_DOUBLE_EQ(view->imageOpacity(), 0.18);
    EXPECT_GT(view->displayedImageOpacity(), 0.5); // it fades over 0.14 s
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->displayedImageOpacity() == 0.18; }, 1000));
    ViewRendering::saveArtifact(ViewRendering::grab(*window), QStringLiteral("quick-access-pin-locked"));
    // With reduced motion the displayed opacity jumps to its target, so no waiting is needed
    // below.
    view->setReduceMotion(true);
    pins.state(item.id)->setMouseInside(false);
    EXPECT_DOUBLE_EQ(view->displayedImageOpacity(), 1);
    window->resumeMouseMonitors();
    view->lockButton()->click();
    EXPECT_EQ(window->inputRect(), window->rect());

    // The zoom menu lists the allowed steps, the current one checked; a row zooms around the centre.
    QMenu* menu = view->showZoomPicker();
    ASSERT_TRUE(menu);
    QStringList rows;
    for (QAction* a : menu->actions())
        rows << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? "*" : ""));
    // The steps begin at 75 % because a height of 180 is the least allowed, 180 / 250 = 0.72, and
    // end at the general limit of 200 %. At 100 % the window has its base size, so Fit is checked
    // too.
    EXPECT_EQ(rows, (QStringList{"75%", "100%*", "125%", "150%", "200%", "-", "Fit*"}));
    const QPoint centre = window->geometry().center();
    view->chooseZoomPercent(150);
    EXPECT_EQ(window->size(), QSize(600, 375));
    // Whole-pixel geometry can shift the centre slightly when the size changes.
    EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 2);
    EXPECT_EQ(view->zoomButton()->text(), QStringLiteral("150%"));

    // Wheel steps animate toward one target and snap to it.
    pins.zoomStep(item.id, 0.3);
    // The second step adds to the target, not to the size reached so far: 1.5 + 0.3 + 0.3 = 2.1,
    // clamped to 2. Added to the animated value, it would end near 1.8.
    pins.zoomStep(item.id, 0.3);
    EXPECT_TRUE(pins.isZoomAnimating(item.id));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pins.isZoomAnimating(item.id); }, 10000));
    EXPECT_DOUBLE_EQ(pins.state(item.id)->zoomFactor(), 2);

    // Escape closes it as the user's close: the stack hears of it, then the caller.
    window->onEscapeRequested();
    EXPECT_EQ(closedInStack, QStringList{item.id.toString()});
    EXPECT_EQ(reported, QStringList{item.id.toString()});
    EXPECT_EQ(pins.count(), 0);
    // The same item can be pinned again after a close, and the caller's callback may be left
    // empty.
    ASSERT_TRUE(pins.show(item, {}));
    pins.closeAll();
    EXPECT_EQ(reported.size(), 1);
}

// A capture taken on a scaled monitor pins at the size that monitor showed it, its pixels one for
// one there, before and after its pixels are decoded, at 100 %.
TEST(QuickAccessPinWindowManager, APinIsTheSizeOfItsCaptureInPoints) {
    QTemporaryDir dir;
    QuickAccessPinWindowManager pins(
        {[](const QUuid&) {}, [&] { return dir.path(); }, [] { return QRectF(0, 0, 1440, 900); }});
    // Points are pixels divided by the density, for example 700 / 1.75 = 400 and 420 / 1.75 = 240.
    // All of these sizes lie within the limits for this screen, so sizing leaves them as they are.
    const struct {
        QString file;
        QSize pixels, points;
    } rows[] = {
        {writeImage(dir.filePath("at2.png"), Qt::red, 2, {800, 500}), {800, 500}, {400, 250}},
        {writeImage(dir.filePath("at1.75.png"), Qt::red, 1.75, {700, 420}), {700, 420}, {400, 240}},
        {writeImage(dir.filePath("at1.5.png"), Qt::red, 1.5, {600, 375}), {600, 375}, {400, 250}},
        {writeImage(dir.filePath("at1.25.png"), Qt::red, 1.25, {500, 300}), {500, 300}, {400, 240}},
        {writeImage(dir.filePath("at1.png"), Qt::red, 1, {400, 250}), {400, 250}, {400, 250}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file.toStdString());
        const QuickAccessItem item = QuickAccessItem::screenshot(QUrl::fromLocalFile(row.file), QImage());
        ASSERT_TRUE(pins.show(item, {}));
        QuickAccessPinWindow* window = pins.window(item.id);
        ASSERT_TRUE(window);
        // Allows two points in total for the rounded density in the file.
        const auto near = [&] {
            return (QPoint(window->width(), window->height()) -
                    QPoint(row.points.width(), row.points.height()))
                       .manhattanLength() <= 2;
        };
        EXPECT_TRUE(near()) << window->width() << "x" << window->height();
        // The decoded image keeps its full pixel count; just the window is measured in points.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pins.state(item.id)->image().size() == row.pixels; }, 5000));
        EXPECT_TRUE(near()) << window->width() << "x" << window->height();
        EXPECT_EQ(window->contentView()->zoomButton()->text(), QStringLiteral("100%"));
    }
    pins.closeAll();
}
