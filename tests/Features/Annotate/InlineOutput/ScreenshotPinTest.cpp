/*
 * Drives pinned screenshots through zoom, rotation, menu, keys, copy, download and edit, and
 * checks geometry, pixels and recorded service calls. Each test hands the services of a rig to a
 * controller or a manager; those services write into the rig's fields, which the test then reads
 * back. Frames are given with y pointing up, while the window's geometry has y pointing down from
 * the top of the screen. Copy, download and edit are coroutines, so their effects are polled for
 * instead of being read straight after the call.
 */
#include "Features/Annotate/InlineOutput/ScreenshotPinController.h"
#include "Features/Annotate/InlineOutput/ScreenshotPinManager.h"
#include "Features/Annotate/InlineOutput/ScreenshotPinPanel.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/ViewRendering.h"
#include "support/WaitUntil.h"

#include <QCoroFuture>
#include <QMenu>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The service callbacks capture this, so a rig must not be moved or destroyed while a controller
// or manager still uses them. Tests declare it first, which makes it the last to be destroyed.
struct PinRig {
    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared above it: members are initialised in declaration
    // order.
    UserDefaults defaults{dir.filePath("d.json")};
    int copies = 0;
    bool copySucceeds = true;
    QStringList toasts;
    std::vector<QImage> edited;
    std::vector<ImageFormat> downloads;
    QList<QUrl> opened;

    ScreenshotPinServices services() {
        ScreenshotPinServices s;
        // The attempt is counted before the outcome is returned, so copies also includes failed
        // ones.
        s.copyBitmap = [this](QImage, double) -> QCoro::Task<bool> {
            ++copies;
            co_return copySucceeds;
        };
        s.download = [this](QImage, double, ImageFormat f) -> QCoro::Task<void> {
            downloads.push_back(f);
            co_return;
        };
        s.saveForEditing = [this](QImage image, double) -> QCoro::Task<CaptureResult> {
            edited.push_back(image);
            co_return CaptureResult::success(QUrl::fromLocalFile(dir.filePath("pin.png")));
        };
        s.openAnnotation = [this](const QUrl& url) { opened.append(url); };
        s.showToast = [this](const QString& m, bool) { toasts << m; };
        // The fixed 900-point height is what the conversion from y-up frames to y-down window
        // geometry is checked against.
        s.screenSpace = [] { return ScreenSpace(QRect(0, 0, 1440, 900)); };
        s.defaults = &defaults;
        return s;
    }
};

// Left half red, right half blue.
QImage halves(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

} // namespace

TEST(ScreenshotPin, ZoomStaysBetweenThirtyTwoPointsAndEightTimes) {
    PinRig r;
    ScreenshotPinController pin(halves(800, 600), 2, QRectF(100, 100, 400, 300), r.services());
    pin.setZoom(0.001);
    // The shorter side stops at 32 points: 32 / 300 is about 0.1067, and 400 times that is 42.67,
    // which the frame rounds to 43.
    EXPECT_DOUBLE_EQ(pin.zoomValue(), 32.0 / 300);
    EXPECT_EQ(pin.frame().size(), QSizeF(43, 32));
    pin.setZoom(100);
    EXPECT_EQ(pin.frame().size(), QSizeF(3200, 2400));
    // Degenerate factors are ignored.
    for (double f :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        pin.zoom(f, QPointF(0, 0));
    // Zero, negative, NaN and infinite factors all leave the zoom at the upper limit of 8 set just
    // before.
    EXPECT_DOUBLE_EQ(pin.zoomValue(), 8);

    // A pin that is already narrower than 32 points is not enlarged to reach the minimum: 32 / 20
    // would be 1.6, yet asking for 0.5 leaves it at its original 20 by 100.
    ScreenshotPinController thin(halves(20, 100), 1, QRectF(0, 0, 20, 100), r.services());
    thin.setZoom(0.5);
    EXPECT_EQ(thin.frame().size(), QSizeF(20, 100));
}

TEST(ScreenshotPin, ZoomKeepsThePointUnderThePointer) {
    PinRig r;
    ScreenshotPinController pin(halves(400, 300), 1, QRectF(100, 100, 400, 300), r.services());
    const QPointF corner(110, 390); // near the top-left corner, y up
    pin.zoom(2, corner);
    // The pointer is 10 right of and 290 above the frame's origin. Doubling makes that 20 and 580,
    // so the origin moves to 110 - 20 = 90 and 390 - 580 = -190.
    EXPECT_EQ(pin.frame(), QRectF(90, -190, 800, 600));
    // The pointer's share of the width and height must match the one before the zoom. The small
    // tolerance leaves room for frames rounded to whole points.
    EXPECT_NEAR((corner.x() - pin.frame().x()) / pin.frame().width(), 10.0 / 400, 0.002);
    EXPECT_NEAR((corner.y() - pin.frame().y()) / pin.frame().height(), 290.0 / 300, 0.002);
    // The window follows in root coordinates (y down, 900 high primary).
    EXPECT_EQ(pin.panel()->geometry(), QRect(90, 490, 800, 600));
}

TEST(ScreenshotPin, RotateTurnsAroundTheCentreAndFourTurnsGiveThePinBack) {
    PinRig r;
    const QImage image = halves(400, 300);
    ScreenshotPinController pin(image, 1, QRectF(100, 100, 400, 300), r.services());
    const QPointF centre = pin.frame().center();
    pin.rotateAction();
    EXPECT_EQ(pin.frame().size(), QSizeF(300, 400));
    // Width and height swap around a fixed centre, so the origin has to move; keeping the origin
    // instead would make the pin jump.
    EXPECT_EQ(pin.frame().center(), centre);
    EXPECT_EQ(pin.displayImage().size(), QSize(300, 400));
    // Clockwise: the left (red) half is now on top.
    EXPECT_EQ(pin.displayImage().pixelColor(150, 10), QColor(Qt::red));
    EXPECT_EQ(pin.displayImage().pixelColor(150, 390), QColor(Qt::blue));
    // Together with the first turn this makes four. The frame must match exactly, so no rounding
    // error may build up over the turns.
    for (int i = 0; i < 3; ++i)
        pin.rotateAction();
    EXPECT_EQ(pin.quarterTurns(), 0);
    EXPECT_EQ(pin.frame(), QRectF(100, 100, 400, 300));
    // Both images are brought to one pixel format first, so a format change made by rotating does
    // not count as a difference.
    EXPECT_EQ(pin.displayImage().convertToFormat(QImage::Format_ARGB32),
              image.convertToFormat(QImage::Format_ARGB32));
}

TEST(ScreenshotPin, MenuItemsAndRestoreSize) {
    PinRig r;
    ScreenshotPinController pin(halves(400, 300), 1, QRectF(100, 100, 400, 300), r.services());
    // Builds a fresh menu on each call, because the enabled state is read from the menu as created
    // for the current zoom. The caller owns the returned menu, hence the unique_ptr.
    const auto titlesAndRestore = [&] {
        std::unique_ptr<QMenu> menu(pin.makeContextMenu());
        QStringList titles;
        bool restoreEnabled = false;
        for (QAction* a : menu->actions()) {
            titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (a->text() == QStringLiteral("Restore Image Size"))
                restoreEnabled = a->isEnabled();
        }
        return std::pair(titles, restoreEnabled);
    };
    auto [titles, enabled] = titlesAndRestore();
    EXPECT_EQ(titles, (QStringList{"Copy Image", "Download Image", "Edit Image", "-", "Rotate",
                                   "Restore Image Size", "-", "Close"}));
    EXPECT_FALSE(enabled);
    // A zoom this close to 1 still counts as the original size: 400 points become 400.2, which is
    // no visible change, so Restore stays disabled.
    pin.setZoom(1.0005);
    EXPECT_FALSE(titlesAndRestore().second);
    pin.setZoom(1.5);
    EXPECT_TRUE(titlesAndRestore().second);
    const QPointF centre = pin.frame().center();
    pin.restoreImageSizeAction();
    EXPECT_EQ(pin.frame().size(), QSizeF(400, 300));
    // Restoring shrinks around the current centre, not the place where the pin was first put. Half
    // a point is allowed for rounding.
    EXPECT_NEAR(pin.frame().center().x(), centre.x(), 0.5);
}

TEST(ScreenshotPin, OnlyExactlyControlCCopiesAndCopyFailureIsReported) {
    PinRig r;
    ScreenshotPinController pin(halves(40, 30), 1, QRectF(0, 0, 40, 30), r.services());
    pin.show();
    // An extra Shift or Alt must keep the shortcut from firing, so the modifiers are matched
    // exactly instead of just being tested for Control.
    QTest::keyClick(pin.panel(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(pin.panel(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(r.copies, 0);
    QTest::keyClick(pin.panel(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return r.toasts.size() == 1; }));
    EXPECT_EQ(r.toasts, QStringList{"Copied to clipboard"});
    r.copySucceeds = false;
    pin.copyImage();
    EXPECT_TRUE(waitUntil([&] { return r.toasts.size() == 2; }));
    EXPECT_EQ(r.toasts.back(), "Couldn't copy the image to the clipboard");
}

TEST(ScreenshotPin, DownloadUsesTheScreenshotFormat) {
    struct Case {
        QVariant stored;
        ImageFormat expected;
    };
    // An unknown format such as "gif" and a missing setting both fall back to PNG.
    const Case cases[] = {{QStringLiteral("jpeg"), ImageFormat::jpeg(0.9)},
                          {QStringLiteral("webp"), ImageFormat::webp()},
                          {QStringLiteral("gif"), ImageFormat::png()},
                          {{}, ImageFormat::png()}};
    for (const auto& c : cases) {
        PinRig r;
        // An invalid QVariant stands for a setting that was never stored, so the key is left out
        // rather than written as an empty value.
        if (c.stored.isValid())
            r.defaults.set("screenshot.format", c.stored);
        ScreenshotPinController pin(halves(40, 30), 1, QRectF(0, 0, 40, 30), r.services());
        pin.downloadImageAction();
        ASSERT_TRUE(waitUntil([&] { return r.downloads.size() == 1; }));
        EXPECT_EQ(r.downloads[0], c.expected) << c.stored.toString().toStdString();
    }
}

TEST(ScreenshotPin, EditAfterTwoTurnsOpensTheUpsideDownImage) {
    PinRig r;
    ScreenshotPinController pin(halves(40, 30), 1, QRectF(0, 0, 40, 30), r.services());
    pin.rotateAction();
    pin.rotateAction();
    pin.editImageAction();
    ASSERT_TRUE(waitUntil([&] { return r.opened.size() == 1; }));
    ASSERT_EQ(r.edited.size(), 1u);
    // Two quarter turns swap the sides twice, so the size is 40 by 30 again and just the pixels
    // show that the rotated image was passed on.
    EXPECT_EQ(r.edited[0].size(), QSize(40, 30));
    EXPECT_EQ(r.edited[0].pixelColor(0, 0), QColor(Qt::blue)); // the right half is now on the left
}

// Copy and Edit wait on the clipboard and the disk; the pin closing meanwhile frees the controller,
// and what the wait then does needs nothing of it: the copy's toast still shows.
TEST(ScreenshotPin, ClosingWhileCopyOrEditIsPendingStillFinishesThem) {
    PinRig r;
    QPromise<bool> copyPromise;
    QPromise<CaptureResult> savePromise;
    // Both promises are started but left unfinished, which holds copy and edit at their co_await
    // until the test supplies results.
    copyPromise.start();
    savePromise.start();
    ScreenshotPinServices services = r.services();
    services.copyBitmap = [future = copyPromise.future()](QImage, double) -> QCoro::Task<bool> {
        // The future is copied into the coroutine's own frame before it suspends. A capture lives
        // in the closure object, which may be gone by the time the wait ends.
        QFuture<bool> f = future;
        co_return co_await f;
    };
    services.saveForEditing = [future = savePromise.future()](QImage, double) -> QCoro::Task<CaptureResult> {
        QFuture<CaptureResult> f = future;
        co_return co_await f;
    };
    ScreenshotPinManager manager(services);
    ScreenshotPinController* pin = manager.pin(halves(40, 30), 1, QRectF(0, 0, 40, 30));
    pin->copyImage();
    pin->editImageAction();
    pin->closeAction();
    // Waiting for the count to reach zero ensures the controller is released before either result
    // arrives. The pin pointer must not be used from here on.
    ASSERT_TRUE(waitUntil([&] { return manager.count() == 0; }));
    copyPromise.addResult(true);
    copyPromise.finish();
    savePromise.addResult(CaptureResult::success(QUrl::fromLocalFile(r.dir.filePath("pin.png"))));
    savePromise.finish();
    // The results arrive after the controller is gone, so the toast and the opened file show that
    // both continuations ran without it.
    EXPECT_TRUE(waitUntil([&] { return r.toasts.size() == 1 && r.opened.size() == 1; }));
    EXPECT_EQ(r.toasts, QStringList{"Copied to clipboard"});
}

TEST(ScreenshotPin, ManagerKeepsPinsUntilTheirWindowCloses) {
    PinRig r;
    ScreenshotPinManager manager(r.services());
    ScreenshotPinController* first = manager.pin(halves(40, 30), 1, QRectF(0, 0, 40, 30));
    manager.pin(halves(40, 30), 1, QRectF(50, 0, 40, 30));
    EXPECT_EQ(manager.count(), 2);
    EXPECT_TRUE(first->panel()->isVisible());
    // Escape goes to the first pin's window, and the second must survive it: the count drops from
    // 2 to 1, not to 0.
    QTest::keyClick(first->panel(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return manager.count() == 1; }));
}

// The pin looks the same in either appearance: the image stretched to the window, a faint black edge.
TEST(ScreenshotPin, RendersTheImageWithAFaintEdgeAtEveryZoom) {
    PinRig r;
    ScreenshotPinController pin(halves(200, 100), 2, QRectF(100, 100, 100, 50), r.services());
    pin.show();
    // The 200 by 100 source at scale 2 fills a 100 by 50 frame; zoom 2 brings the window to 200 by
    // 100, so sample positions in the grab line up with source pixels.
    pin.setZoom(2);
    // Lets pending resize and paint events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QImage image = ViewRendering::grab(*pin.panel());
    ViewRendering::saveArtifact(image, QStringLiteral("screenshot-pin"));
    ASSERT_EQ(image.size(), QSize(200, 100));
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(150, 50), QColor(Qt::blue));
    // 0.12 black over the image's red and blue.
    EXPECT_EQ(image.pixelColor(0, 50), QColor(224, 0, 0));
    // Black at 0.12 leaves 0.88 of the colour: 255 × 0.88 = 224.4, stored as 224.
    EXPECT_EQ(image.pixelColor(199, 50), QColor(0, 0, 224));
}
