// Automatic scrolling under X beside scrolling by hand: a 20 000-row corpus page in another
// process's window (the tests' page window), one session that the autoscroll pill's run scrolls to the end,
// and one that `xdotool click --repeat` scrolls at a steady pace through the manual path, in the same run.
// Rows per second of each and the wrong rows of each tall image against the page.
// Needs DISPLAY (scripts/bench-autoscroll starts an Xvfb).
#include "Platform/Input/X11/XInputDesktopInputObserver.h"
#include "Platform/Input/X11/XTestScrollPoster.h"
#include "Platform/ScreenCapture/ScreenCaptureBackend.h"
#include "Platform/ScreenCapture/X11/X11PointerControl.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Services/Capture/ScreenCaptureManager.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCoordinator.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureWheelMonitor.h"
#include "support/TestWindowProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Window and region share the root's origin at the top left, so region pixel (0, 0) is page column
// 120, row 80 while the page is unscrolled. The region must stay inside the window: 120 + 440 =
// 560 of 720 columns, 80 + 440 = 520 of 900 rows.
constexpr int kWidth = 720, kViewport = 900, kPageRows = 20000, kStep = 40;
constexpr int kRegionTop = 80, kRegionHeight = 440, kRegionLeft = 120, kRegionWidth = 440;

// A session that gives up before its first accepted frame returns these defaults, so it prints as
// 0 rows with the page end not reached.
struct Result {
    double seconds = 0;
    int rows = 0;
    int wrongRows = 0;
    bool reachedEnd = false;
};

// Rows of the tall image that differ from the page's rows below the region's first one.
int wrongRows(const QImage& tall, const QImage& page) {
    // Both images become 4 bytes per pixel, which the byte offset kRegionLeft * 4 and the memcmp
    // length rely on.
    const QImage truth = page.convertToFormat(QImage::Format_RGB32);
    const QImage image = tall.convertToFormat(QImage::Format_RGB32);
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The session starts at page offset 0, so image row 1000 must equal page row 1080. Rows
        // past the page's end count as wrong, and another width makes every row wrong; both tests
        // come before memcmp so that it never reads outside either image.
        const int row = kRegionTop + y;
        if (row >= truth.height() || image.width() != kRegionWidth ||
            std::memcmp(image.constScanLine(y), truth.constScanLine(row) + kRegionLeft * 4,
                        size_t(kRegionWidth) * 4))
            ++wrong;
    }
    return wrong;
}

// Keeps the event loop turning while it polls, since the coordinator runs on this same thread. The
// condition is asked once more at the end, so one met just at the timeout still counts.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return done();
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    X11ScreenCaptureBackend backend;
    ScreenCaptureBackend::setSharedOverride(&backend);
    X11PointerControl pointer;
    XTestScrollPoster poster;
    XInputDesktopInputObserver observer;
    QTemporaryDir scratch;

    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    const ScreenSpace space(primary);
    ScrollingCaptureWheelMonitor wheel(&observer, &poster, [space] { return space; });
    QImage copied;
    ScrollingCaptureCoordinator::Dependencies d;
    d.prepareAreaCapture = [](QRectF rect, CaptureExclusions exclusions,
                              std::shared_ptr<ShareableContentLoad> p) {
        return ScreenCaptureManager::shared().prepareAreaCapture(rect, false, exclusions, std::move(p));
    };
    d.capturePreparedArea = [](PreparedAreaCaptureContext context) {
        return ScreenCaptureManager::shared().capturePreparedArea(std::move(context));
    };
    d.streamConfiguration = [](const PreparedAreaCaptureContext& context) {
        return ScreenCaptureManager::shared().makeAreaStreamConfiguration(context, 30, false);
    };
    d.backend = &backend;
    // Takes the finished image in place of a clipboard; the session lambda reads it once the
    // coordinator is inactive.
    d.copyBitmap = [&copied](QImage image, double) -> QCoro::Task<bool> {
        copied = std::move(image);
        co_return true;
    };
    d.displays = [primary] {
        return std::vector<ScrollingCaptureCoordinator::Display>{
            {QRectF(0, 0, primary.width(), primary.height()), QRectF(0, 0, primary.width(), primary.height()),
             1}};
    };
    d.space = [space] { return space; };
    d.scrollMonitor = &wheel;
    d.scrollPoster = &poster;
    d.pointerControl = &pointer;
    d.showsChrome = false;
    // The coordinator holds pointers to the backend, monitor, poster and pointer control and a
    // reference to `copied`; all are declared earlier and so outlive it.
    ScrollingCaptureCoordinator coordinator(std::move(d));
    const QRect regionRoot(kRegionLeft, kRegionTop, kRegionWidth, kRegionHeight);
    const QRectF region = space.fromRoot(QRectF(regionRoot));

    // Both runs use the same coordinator and the same `copied`, so they must follow one another.
    const auto session = [&](bool automatic) {
        Result r;
        // A fresh page window at its top for each session.
        TestWindowProcess::Options options;
        options.windowClass = QStringLiteral("ScrollPage");
        options.title = QStringLiteral("Scroll page");
        options.geometry = QRect(0, 0, kWidth, kViewport);
        options.type = QStringLiteral("popup-menu");
        options.scrollPage = 7;
        options.pixelsPerClick = kStep;
        options.pageHeight = kPageRows;
        options.dumpPage = scratch.filePath(QStringLiteral("page.png"));
        TestWindowProcess page(options);
        if (!page.waitUntilPageShown())
            return r;
        QTest::qWait(300);
        // Uses the height the window really got: with 900 rows the last offset is 20000 - 900 =
        // 19100.
        const int maxOffset = kPageRows - page.viewport()->height();
        // X sends wheel clicks to the window under the pointer, so it must rest over the region
        // before any scrolling.
        QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(regionRoot.center().x()),
                                                      QString::number(regionRoot.center().y())});
        // Without this, a session that copies nothing would be judged on the previous session's
        // image.
        copied = QImage();
        coordinator.beginSession(region, ImageFormat::png(), nullptr, {});
        QTest::qWait(300);
        coordinator.startCapture();
        // The clock starts only after the first accepted frame, which keeps the session's setup
        // out of the rate.
        if (!waitFor([&] { return coordinator.model() && coordinator.model()->acceptedFrameCount() >= 1; },
                     10000))
            return r;
        QElapsedTimer clock;
        clock.start();
        if (automatic) {
            coordinator.toggleAutoScroll();
            waitFor([&] { return !coordinator.isAutoScrollRunning(); }, 600000);
        } else {
            // A steady hand: one click every 200 ms until the page's end, then the last commit.
            const int clicks = (maxOffset + kStep - 1) / kStep;
            // The click count is rounded up so that the last partial step is reached: 19100 / 40 =
            // 477.5 gives 478 clicks. At 200 ms each this path cannot pass about 200 rows per
            // second.
            QProcess xdotool;
            xdotool.start(QStringLiteral("xdotool"),
                          {"click", "--repeat", QString::number(clicks), "--delay", "200", "5"});
            // Polled instead of blocking on the process, because the coordinator needs the event
            // loop to handle the clicks as they arrive.
            while (xdotool.state() != QProcess::NotRunning)
                QTest::qWait(10);
            // The refresh loop can go idle and start again for a late click, so it is awaited a
            // second time after a pause. That pause is part of the measured time.
            waitFor([&] { return !coordinator.isRefreshLoopRunning(); }, 5000);
            QTest::qWait(400);
            waitFor([&] { return !coordinator.isRefreshLoopRunning(); }, 5000);
        }
        // Read before completing, so producing the final image is not timed.
        r.seconds = double(clock.nsecsElapsed()) / 1e9;
        r.reachedEnd = page.offset() == maxOffset;
        coordinator.complete(ScrollingCaptureCompletionAction::copyToClipboard);
        // `copied` is read next and the following session reuses this coordinator, so this one has
        // to finish first.
        waitFor([&] { return !coordinator.isActive(); }, 60000);
        // The first frame's 440 rows needed no scrolling: a full run's 19540-row image counts as
        // 19100. A null image has height 0 and is clamped to 0 rows.
        r.rows = std::max(0, copied.height() - kRegionHeight);
        // -1 marks a session that copied no image, as distinct from 0 for a perfect one.
        r.wrongRows = copied.isNull() ? -1 : wrongRows(copied, QImage(options.dumpPage));
        return r;
    };

    const Result automatic = session(true);
    const Result manual = session(false);
    const auto line = [](const char* name, const Result& r) {
        std::printf("%-46s %6d rows in %6.2f s = %7.1f rows/s, wrong rows %d%s\n", name, r.rows, r.seconds,
                    r.rows / std::max(r.seconds, 1e-9), r.wrongRows,
                    r.reachedEnd ? "" : " (page end not reached)");
    };
    std::printf("automatic scrolling, %dx%d region over a %d-row corpus page, %d px per click\n",
                kRegionWidth, kRegionHeight, kPageRows, kStep);
    line("autoscroll run (XTEST clicks, settled commits)", automatic);
    line("xdotool click --repeat, 200 ms apart (manual)", manual);
    // The 1e-9 floors keep a session with no time or no rows from dividing by zero. For example,
    // 382 rows/s against 199 prints 1.92x.
    const double ratio = (automatic.rows / std::max(automatic.seconds, 1e-9)) /
                         std::max(manual.rows / std::max(manual.seconds, 1e-9), 1e-9);
    std::printf("automatic / manual rate: %.2fx (goal >= 1.00x)\n", ratio);
    return 0;
}
