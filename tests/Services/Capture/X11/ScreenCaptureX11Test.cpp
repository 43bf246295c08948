#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Platform/WindowSystem/DisplayDirectory.h"
#include "Platform/WindowSystem/X11/X11DisplayDirectory.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/FileAccess/WebPEncoderService.h"
#include "X11CaptureFixture.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/TestMonitors.h"
#include "support/TestScreenContent.h"
#include "support/WaitUntil.h"
#include "support/X11WidgetPlacement.h"

#include <QCoroTask>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QtConcurrentRun>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// 16-pixel blocks of distinct colours: exact for PNG, and smooth enough for lossy formats.
using TestScreenContent::PatternWindow;
using TestScreenContent::testPattern;

// Shows `w` and waits until the screen shows what it paints where Qt puts it, a window the window
// manager frames once it has placed it.
void showAndSettle(QWidget& w, QRect geometry) {
    w.setGeometry(geometry);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage painted = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const bool managed = !w.windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
    ASSERT_TRUE(waitUntil(
        [&] {
            if (managed && !placedWhereQtSees(w))
                return false;
            const QRect r = w.geometry();
            return QGuiApplication::primaryScreen()
                       ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32) == painted;
        },
        5000))
        << "the screen never showed the window";
}

double meanAbsoluteDifference(const QImage& a0, const QImage& b0) {
    const QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

} // namespace

TEST(ScreenCaptureX11, FullScreenPatternSavedExactlyAsPngAndCloselyAsJpegAndWebP) {
    X11Fixture f;
    ASSERT_TRUE(f.backend.isConnected());
    const auto displays = f.backend.displays();
    ASSERT_EQ(displays.size(), 1u);
    const QSize size = displays[0].frame.size();
    const QImage pattern = testPattern(size);
    PatternWindow window(pattern);
    showAndSettle(window, QRect(QPoint(0, 0), size));

    QCoro::waitFor(f.manager->checkPermission());
    ASSERT_TRUE(f.manager->hasPermission());
    const auto png =
        QCoro::waitFor(f.manager->captureAllDisplays(f.folder(), QString("full"), ImageFormat::png(), false,
                                                     CaptureExclusions{}, false, nullptr, std::nullopt, {}));
    ASSERT_EQ(png.savedURLs.size(), 1u)
        << png.primaryCaptureResult().error()->localizedDescription().toStdString();
    EXPECT_EQ(png.savedURLs[0].fileName(), "full.png");
    const QImage saved(png.savedURLs[0].toLocalFile());
    ASSERT_EQ(saved.size(), size);
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), pattern);
    EXPECT_FALSE(saved.hasAlphaChannel() &&
                 saved.pixelColor(0, 0).alpha() != 255); // padding byte became opaque
    EXPECT_TRUE(f.logger.contains("Multi-display fullscreen capture completed"));

    const auto jpg = QCoro::waitFor(
        f.manager->captureAllDisplays(f.folder(), QString("full"), ImageFormat::jpeg(0.9), false,
                                      CaptureExclusions{}, false, nullptr, std::nullopt, {}));
    ASSERT_EQ(jpg.savedURLs.size(), 1u);
    EXPECT_LT(meanAbsoluteDifference(QImage(jpg.savedURLs[0].toLocalFile()), pattern), 4.0);

    const auto webp =
        QCoro::waitFor(f.manager->captureAllDisplays(f.folder(), QString("full"), ImageFormat::webp(), false,
                                                     CaptureExclusions{}, false, nullptr, std::nullopt, {}));
    ASSERT_EQ(webp.savedURLs.size(), 1u);
    QFile file(webp.savedURLs[0].toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_LT(meanAbsoluteDifference(WebPEncoderService::decode(file.readAll()), pattern), 6.0);

    // An area keeps its pixels too: y-up (100, 200) is 200 points above the bottom edge.
    const auto area =
        QCoro::waitFor(f.manager->captureArea(QRectF(100, 200, 300, 150), f.folder(), QString("area"),
                                              ImageFormat::png(), false, CaptureExclusions{}, nullptr, {}));
    ASSERT_TRUE(area.isSuccess());
    EXPECT_EQ(QImage(area.url().toLocalFile()).convertToFormat(QImage::Format_RGB32),
              pattern.copy(100, size.height() - 200 - 150, 300, 150));
}

TEST(ScreenCaptureX11, TwoMonitorsOfDifferentSizesGetOneFileEach) {
    X11Fixture f;
    const auto before = f.backend.displays();
    ASSERT_EQ(before.size(), 1u);
    const QSize size = before[0].frame.size();
    const QImage pattern = testPattern(size);
    PatternWindow window(pattern);
    showAndSettle(window, QRect(QPoint(0, 0), size));

    // Monitors set are told as a change, which drops the listings taken of the layout before.
    QSignalSpy changes(&f.backend, &ScreenCaptureBackend::displaysChanged);
    const TestMonitors split;
    ASSERT_TRUE(split.isSet());
    EXPECT_TRUE(waitUntil([&] { return !changes.isEmpty(); }, 5000)) << "no change told";
    const auto monitors = f.backend.displays();
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors[0].frame, QRect(0, 0, 1280, 1080));
    EXPECT_EQ(monitors[1].frame, QRect(1280, 0, 640, 480));
    // The application's own list (ScreenUtility) is the same listing on Qt's connection.
    X11DisplayDirectory system;
    const auto directory = system.displays();
    ASSERT_EQ(directory.size(), monitors.size());
    for (size_t i = 0; i < monitors.size(); ++i) {
        EXPECT_EQ(directory[i].displayID, monitors[i].displayID);
        EXPECT_EQ(directory[i].name, monitors[i].name);
        EXPECT_EQ(directory[i].frame, monitors[i].frame);
        EXPECT_EQ(directory[i].isPrimary, monitors[i].isPrimary);
    }
    EXPECT_EQ(directory[0].name, "ZR-A");
    EXPECT_TRUE(directory[0].isPrimary) << "the first stands as primary where the server names none";

    QCoro::waitFor(f.manager->checkPermission());
    const auto all =
        QCoro::waitFor(f.manager->captureAllDisplays(f.folder(), QString("desk"), ImageFormat::png(), false,
                                                     CaptureExclusions{}, false, nullptr, std::nullopt, {}));
    ASSERT_EQ(all.savedURLs.size(), 2u);
    EXPECT_EQ(all.savedURLs[0].fileName(), "desk_Display-1.png");
    EXPECT_EQ(all.savedURLs[1].fileName(), "desk_Display-2.png");
    EXPECT_EQ(QImage(all.savedURLs[0].toLocalFile()).convertToFormat(QImage::Format_RGB32),
              pattern.copy(0, 0, 1280, 1080));
    EXPECT_EQ(QImage(all.savedURLs[1].toLocalFile()).convertToFormat(QImage::Format_RGB32),
              pattern.copy(1280, 0, 640, 480));

    // The short monitor sits at the top of the root: in y-up space its frame starts 600 points up.
    const auto screens = f.manager->screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_TRUE(CGRectMath::equal(screens[1].frame, QRectF(1280, 600, 640, 480)));
}

TEST(ScreenCaptureX11, WindowListAndCoveredWindowPixels) {
    X11Fixture f;
    PatternWindow red(QImage(), Qt::red);
    red.setWindowFlags(Qt::Window);
    red.setWindowTitle(QStringLiteral("Zelk capture target"));
    showAndSettle(red, QRect(100, 100, 300, 200));
    PatternWindow blue(QImage(), Qt::blue);
    blue.setWindowFlags(Qt::Window);
    showAndSettle(blue, QRect(150, 150, 300, 200));

    auto content = f.backend.shareableContent(false);
    ASSERT_TRUE(content);
    const auto target = std::find_if(content->windows.begin(), content->windows.end(),
                                     [](const CaptureWindow& w) { return w.title == "Zelk capture target"; });
    ASSERT_NE(target, content->windows.end());
    EXPECT_EQ(target->pid, qint32(::getpid()));
    EXPECT_TRUE(target->isOnScreen);
    EXPECT_EQ(target->type, CaptureWindowType::normal);
    // The window manager's decorations make the frame larger than the client.
    EXPECT_GE(target->frame.width(), 300);

    // No compositing manager runs here: the one grab redirects the window for itself and waits
    // until its client (this process, so the event loop must run meanwhile) has repainted.
    const quint32 id = quint32(red.winId());
    QFuture<std::expected<QImage, PlatformCaptureError>> grab =
        QtConcurrent::run([&f, id] { return f.backend.captureWindowImage(id, WindowImageOptions{}); });
    ASSERT_TRUE(waitUntil([&] { return grab.isFinished(); }));
    auto image = grab.result();
    ASSERT_TRUE(image) << image.error().description.toStdString();
    ASSERT_GE(image->width(), 300);
    // The client area, covered by the blue window on screen, is red in the window's own pixels.
    const QPoint inClient = QPoint(target->frame.width() - 20, target->frame.height() - 20);
    EXPECT_EQ(QColor(image->pixel(inClient)).name(), QColor(Qt::red).name());
    EXPECT_EQ(qAlpha(image->pixel(inClient)), 255);
}

TEST(ScreenCaptureX11, GrabsOfADisplayReuseOneSharedMemorySegment) {
    X11Fixture f;
    const CaptureDisplay display = f.backend.displays().front();
    ContentFilter filter;
    filter.display = display;
    StreamConfiguration area;
    area.sourceRect = QRectF(10, 10, 200, 100);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(f.backend.captureImage(filter, StreamConfiguration{}));
        ASSERT_TRUE(f.backend.captureImage(filter, area)); // a smaller grab fits the display's segment
        // The readability probe before each capture borrows the kept segment and gives it back.
        ASSERT_TRUE(f.backend.canReadDisplay());
        EXPECT_EQ(f.backend.freeSegmentCount(), 1);
    }
    EXPECT_EQ(f.backend.freeSegmentCount(), 1);
    // Grabs on other threads at once each take a segment; afterwards one is kept, not one per thread.
    std::vector<QFuture<bool>> grabs;
    for (int i = 0; i < 4; ++i)
        grabs.push_back(QtConcurrent::run([&] { return f.backend.captureImage(filter, {}).has_value(); }));
    for (auto& g : grabs)
        EXPECT_TRUE(g.result());
    EXPECT_EQ(f.backend.freeSegmentCount(), 1);
}

TEST(ScreenCaptureX11, StreamFramesAreTheSegmentsThemselvesAndComeBackWhenDropped) {
    X11Fixture f;
    const QImage pattern = testPattern(QSize(160, 96));
    PatternWindow window(pattern);
    showAndSettle(window, QRect(40, 30, 160, 96));
    ContentFilter filter;
    filter.display = f.backend.displays().front();
    StreamConfiguration stream;
    stream.sourceRect = QRectF(40, 30, 160, 96);
    stream.queueDepth = 1; // three frames out at once at most
    std::vector<QImage> out;
    for (int i = 0; i < 3; ++i) {
        auto frame = f.backend.captureStreamFrame(filter, stream);
        ASSERT_TRUE(frame && *frame);
        out.push_back(std::move(**frame));
    }
    // Every lent segment is out: the next deadline is skipped, not grabbed into a copy.
    auto none = f.backend.captureStreamFrame(filter, stream);
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    // The pixels are the screen's (the padding byte aside), in three distinct buffers.
    for (const QImage& image : out) {
        QImage opaque = image.copy();
        for (int y = 0; y < opaque.height(); ++y)
            for (int x = 0; x < opaque.width(); ++x)
                opaque.setPixel(x, y, image.pixel(x, y) | 0xff000000u);
        EXPECT_EQ(opaque, pattern);
    }
    EXPECT_NE(out[0].constBits(), out[1].constBits());
    const uchar* first = out[0].constBits();
    out.erase(out.begin());
    auto again = f.backend.captureStreamFrame(filter, stream);
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->constBits(), first); // the dropped frame's segment, reused
}
