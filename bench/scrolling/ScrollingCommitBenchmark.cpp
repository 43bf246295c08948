// One commit of a scrolling capture under X, as a session runs it: a wheel click over a
// 1280x800 region of a page window on a 1920x1080 screen, with the session's chrome where the
// session puts it (beside the result bar, outside the region), then the region's frames (our own
// windows left out) at the live stream's rate, each new one prepared for the stitch while the next
// is awaited, until one repeats the frame before it; that one is stitched and the preview shown.
// p50 and p95 of 60 commits split into capture, leaving our windows out, stitch and publish, beside
// the stitcher's own append time on the same frames in the same run, back to back and paced as the
// commits are. Needs DISPLAY (scripts/bench-scrolling-commit starts an Xvfb).
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureChromeLayout.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureChromePanel.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureChromeViews.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCoordinator.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureFrameRing.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureSessionModel.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureStitcher.h"
#include "StitchPhases.h"
#include "support/ScrollingCorpus/ScrollingCorpus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 800, kStep = 120, kCommits = 60;
// The session's live stream: a frame each interval, and how long a commit waits for one that holds still.
constexpr double kFrameIntervalMs = 1000.0 / ScrollingCaptureCoordinator::previewFPS;
constexpr int kSettleFrames = int(ScrollingCaptureCoordinator::commitSettleTimeoutMs / kFrameIntervalMs) + 1;

// The page another application would show: a tall corpus page moved by whole clicks.
class PageWindow : public QWidget {
public:
    PageWindow() {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        ScrollingCorpus::SequenceSpec spec;
        spec.seed = 7;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.frameCount = (kCommits + 4) * kStep / std::max(kHeight / 8, 8) + 2;
        m_page = ScrollingCorpus::makeSequence(spec).content;
    }
    int offset = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawImage(0, 0, m_page, 0, offset, kWidth, kHeight);
    }
    void wheelEvent(QWheelEvent* e) override {
        offset = std::clamp(offset - e->angleDelta().y() / 120 * kStep, 0, m_page.height() - kHeight);
        repaint();
    }

private:
    QImage m_page;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

double ms(QElapsedTimer& t) {
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    X11ScreenCaptureBackend backend;
    PageWindow page;
    page.setGeometry(0, 0, kWidth, kHeight);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page)) {
        std::fprintf(stderr, "the page window was never shown\n");
        return 1;
    }

    // The pill where the session places it: beside the result bar, outside the region.
    const ScreenSpace space(QGuiApplication::primaryScreen()->geometry());
    const QRectF screen = QGuiApplication::primaryScreen()->geometry();
    const QRectF region(0, screen.height() - kHeight, kWidth, kHeight); // y-up, at the root's top left
    ScrollingCaptureSessionModel model(region);
    model.setPhase(ScrollingCapturePhase::capturing);
    const bool composited = backend.hasCompositingManager();
    ScrollingCaptureChromePanel pill(new ScrollingCaptureAutoscrollPill(model, {}, ColorScheme::light), false,
                                     space, composited, QStringLiteral("scrolling-capture.pill"));
    const QSizeF barSize(200, 40);
    const QPointF bar = ScrollingCaptureChromeLayout::barOrigin(
        barSize, region, screen, ScrollingCaptureChromeLayout::HorizontalAnchor::center);
    pill.place(QPointF(bar.x() - ScrollingCaptureChromeLayout::gap - pill.chromeSize().width(),
                       bar.y() + (barSize.height() - pill.chromeSize().height()) / 2),
               pill.chromeSize());
    pill.show();
    ScrollingCapturePreviewWindow preview(space);
    QTest::qWait(500);

    const auto displays = backend.displays();
    if (displays.empty()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    ContentFilter plain;
    plain.display = displays.front();
    ContentFilter leavingOut = plain;
    leavingOut.excludedWindowIDs = {quint32(pill.winId()), quint32(preview.winId())};
    StreamConfiguration config;
    config.width = kWidth;
    config.height = kHeight;
    config.sourceRect = QRectF(0, 0, kWidth, kHeight);

    ScrollingCaptureStitcher stitcher(480);
    std::vector<QImage> frames;
    std::vector<double> capture, leaveOut, stitch, publish, whole, latency, ahead, work, settleFrames;
    int prepared = 0;
    Phases inCommit, alone;
    auto first = backend.captureImage(leavingOut, config);
    if (!first) {
        std::fprintf(stderr, "capture failed: %s\n", qPrintable(first.error().description));
        return 1;
    }
    frames.push_back(*first);
    stitcher.start(*first);
    int appended = 0;
    for (int i = 0; i < kCommits; ++i) {
        const int offset = page.offset;
        QElapsedTimer click;
        click.start();
        QProcess::execute(QStringLiteral("xdotool"), {"mousemove", QString::number(kWidth / 2),
                                                      QString::number(kHeight / 2), "click", "5"});
        while (page.offset == offset && click.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        // The live stream after the scroll, a frame each interval: each one is prepared for the
        // stitch while the next is awaited, as the session does on its stitch queue, and the commit
        // takes the first that repeats the frame before it. A prepare longer than what is left of
        // its interval holds up the commit's stitch, which waits behind it on that queue.
        QElapsedTimer t;
        std::optional<QImage> frame, last;
        double grab = 0, compare = 0, overrun = 0, preparing = 0;
        int grabs = 0;
        while (!frame) {
            QElapsedTimer interval;
            interval.start();
            t.start();
            auto grabbed = backend.captureImage(leavingOut, config);
            grab = ms(t);
            if (!grabbed)
                return 1;
            ++grabs;
            const bool repeats = last && scrollingCaptureSamePixels(*last, *grabbed);
            compare = ms(t);
            if (repeats || grabs == kSettleFrames) {
                frame = std::move(*grabbed); // the commit starts
                break;
            }
            stitcher.prepare(*grabbed);
            const double p = ms(t);
            preparing += p;
            overrun = std::max(0.0, grab + compare + p - kFrameIntervalMs);
            last = std::move(*grabbed);
            const double left = kFrameIntervalMs - double(interval.nsecsElapsed()) / 1e6;
            if (left > 0)
                QThread::usleep((unsigned long)(left * 1000));
        }
        // The same grab with nothing left out, which the session never makes: what leaving out costs.
        t.start();
        if (!backend.captureImage(plain, config))
            return 1;
        const double c = ms(t);
        const auto update = stitcher.append(*frame, {.maxOutputHeight = 32768, .expectedSignedDelta = kStep});
        const double s = ms(t) + overrun;
        inCommit.add(stitcher.lastAppendTimings());
        prepared += stitcher.lastAppendTimings().preparedAhead;
        const auto image = stitcher.previewImage(1600);
        if (image)
            preview.show(*image, ScrollingCaptureChromeLayout::previewFrame(region, screen, image->height()));
        preview.repaint();
        const double p = ms(t);
        latency.push_back(double(click.nsecsElapsed()) / 1e6 - c);
        if (update && update->outcome.kind == ScrollingCaptureStitchOutcome::Kind::appended)
            ++appended;
        frames.push_back(*frame);
        capture.push_back(c);
        leaveOut.push_back(std::max(0.0, grab - c));
        stitch.push_back(s);
        publish.push_back(p);
        whole.push_back(grab + compare + s + p);
        ahead.push_back(preparing);
        work.push_back(preparing + whole.back());
        settleFrames.push_back(grabs);
    }
    // The stitcher's own append on the same frames, as its benchmark times it.
    std::vector<double> appendAlone;
    ScrollingCaptureStitcher replay(480);
    replay.start(frames.front());
    for (size_t i = 1; i < frames.size(); ++i) {
        QElapsedTimer t;
        t.start();
        replay.append(frames[i], {.maxOutputHeight = 32768, .expectedSignedDelta = kStep});
        appendAlone.push_back(ms(t));
        alone.add(replay.lastAppendTimings());
    }
    // The same again with the pause a commit has before its stitch (the click, the page's repaint,
    // the grab): caches and clocks have cooled down as they have in the commit.
    std::vector<double> appendPaced;
    const auto pause = (unsigned long)std::max(0.0, percentile(latency, 0.5) - percentile(whole, 0.5));
    ScrollingCaptureStitcher paced(480);
    paced.start(frames.front());
    for (size_t i = 1; i < frames.size(); ++i) {
        QThread::msleep(pause);
        QElapsedTimer t;
        t.start();
        paced.append(frames[i], {.maxOutputHeight = 32768, .expectedSignedDelta = kStep});
        appendPaced.push_back(ms(t));
    }
    const auto row = [](const char* name, const std::vector<double>& v) {
        std::printf("%-34s p50 %7.2f ms   p95 %7.2f ms\n", name, percentile(v, 0.5), percentile(v, 0.95));
    };
    std::printf("scrolling commit, %dx%d region, %d commits of %d rows (%d appended), %s\n", kWidth, kHeight,
                kCommits, kStep, appended, composited ? "compositing manager" : "no compositing manager");
    row("capture (X grab)", capture);
    row("leaving our windows out", leaveOut);
    row("prepared ahead (awaiting frames)", ahead);
    row("stitch (append)", stitch);
    row("publish (preview render + show)", publish);
    row("whole commit", whole);
    row("prepared ahead + whole commit", work);
    row("stitcher append alone, same frames", appendAlone);
    row("the same, paced as the commits", appendPaced);
    row("click to preview shown", latency);
    std::printf("%-34s p50 %7.0f      p95 %7.0f\n", "frames grabbed until one settled",
                percentile(settleFrames, 0.5), percentile(settleFrames, 0.95));
    std::printf("commits whose frame was prepared ahead: %d of %d\n", prepared, kCommits);
    std::printf("stitch stages p50, in the commit / alone (ms):");
    const auto stage = [](const char* name, const std::vector<double>& a, const std::vector<double>& b) {
        std::printf(" %s %.1f/%.1f", name, percentile(a, 0.5), percentile(b, 0.5));
    };
    stage("decode", inCommit.decode, alone.decode);
    stage("bands", inCommit.bands, alone.bands);
    stage("estimate", inCommit.estimate, alone.estimate);
    stage("difference", inCommit.frameDifference, alone.frameDifference);
    stage("searches", inCommit.searches, alone.searches);
    stage("slice", inCommit.slice, alone.slice);
    stage("preview", inCommit.preview, alone.preview);
    std::printf("\n");
    const double ratio = percentile(whole, 0.5) / std::max(percentile(appendAlone, 0.5), 1e-9);
    std::printf("whole commit / append alone (p50): %.2fx (goal <= 1.50x)\n", ratio);
    std::printf("whole commit / the same append paced as the commits (p50): %.2fx\n",
                percentile(whole, 0.5) / std::max(percentile(appendPaced, 0.5), 1e-9));
    return 0;
}
