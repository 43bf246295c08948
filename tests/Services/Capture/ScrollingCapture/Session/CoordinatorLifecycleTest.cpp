/*
 * Runs whole coordinator sessions with the screen list, still capture, clipboard and sound
 * replaced by lambdas. A test builds a Harness, begins a session and usually waits for one
 * accepted frame, then ends it by copy, cancel, Escape or a second begin. Results are read from
 * the counters the lambdas raise and from the coordinator's metrics, phase and generation. Capture
 * and copy are coroutines, so their effects are polled for with waitUntil, while cancel and
 * handleEscape are checked straight after the call.
 */
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCoordinator.h"

#include "support/WaitUntil.h"

#include <QCoroTimer>
#include <QRandomGenerator>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using P = ScrollingCapturePhase;

// The seed is fixed, so every still of one size has identical pixels, like a page that has not
// moved. The OR keeps each pixel opaque.
QImage noise(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, 0xff000000u | random.generate());
    return image;
}

// The coordinator over fakes: stills of one region, a clipboard that answers after `copyDelayMs`.
struct Harness {
    // The lambdas below keep `this`, so a Harness must stay at one address. The counters are
    // declared before the coordinator and so outlive it on destruction.
    int ended = 0;
    int copies = 0;
    int copyStarts = 0;
    int sounds = 0;
    int copyDelayMs = 0;
    std::unique_ptr<ScrollingCaptureCoordinator> coordinator;

    Harness() {
        ScrollingCaptureCoordinator::Dependencies d;
        d.showsWindows = false;
        d.screens = [] {
            return std::vector<ScrollingCaptureCoordinator::Screen>{
                {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 1}};
        };
        // One output pixel per point: the 200 by 120 region from begin() gives a 200 by 120 still.
        d.prepareContext = [](QRectF rect, std::shared_ptr<ShareableContentLoad>)
            -> QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>> {
            PreparedAreaCaptureContext c;
            c.logicalCropSize = rect.size();
            c.outputWidth = int(rect.width());
            c.outputHeight = int(rect.height());
            co_return c;
        };
        d.captureStill =
            [](PreparedAreaCaptureContext c) -> QCoro::Task<CaptureExpected<std::optional<QImage>>> {
            co_return std::optional<QImage>(noise(QSize(c.outputWidth, c.outputHeight)));
        };
        // copyStarts rises before the delay and copies after it, so a test can act while a copy is
        // in flight. After the pause the body still reaches the counters through this lambda
        // object, so the object must exist until the delay ends.
        d.copyBitmap = [this](QImage image, double) -> QCoro::Task<bool> {
            ++copyStarts;
            if (copyDelayMs > 0) {
                auto pause = QCoro::sleepFor(std::chrono::milliseconds(copyDelayMs));
                co_await pause;
            }
            ++copies;
            co_return !image.isNull();
        };
        d.playCaptureSound = [this] { ++sounds; };
        coordinator = std::make_unique<ScrollingCaptureCoordinator>(std::move(d));
    }
    void begin() {
        coordinator->beginSession(QRectF(100, 100, 200, 120), ImageFormat::png(), nullptr,
                                  [this] { ++ended; });
    }
    // The model is tested for null before its count is read, because the condition is polled while
    // the session may change.
    bool startAndWaitForFirstFrame() {
        coordinator->startCapture();
        return waitUntil(
            [&] {
                return coordinator->sessionModel() && coordinator->sessionModel()->acceptedFrameCount() == 1;
            },
            5000);
    }
};

// Beginning over a live session ends that one first, so its callback has already run when begin()
// returns.
TEST(ScrollingCaptureCoordinator, SecondBeginEndsTheFirstOnceAndRaisesTheGenerationByTwo) {
    Harness h;
    h.begin();
    const auto first = h.coordinator->sessionGeneration();
    h.begin();
    EXPECT_EQ(h.ended, 1);
    EXPECT_EQ(h.coordinator->sessionGeneration(), first + 2);
    ASSERT_TRUE(h.coordinator->sessionModel());
    EXPECT_EQ(h.coordinator->sessionModel()->phase(), P::ready);
    h.coordinator->cancel();
    EXPECT_EQ(h.ended, 2);
    h.coordinator->cancel(); // no session: nothing to call, the generation still moves
    EXPECT_EQ(h.ended, 2);
    // Two steps came from the second begin and one from each cancel, with or without a session: 2
    // + 1 + 1 = 4.
    EXPECT_EQ(h.coordinator->sessionGeneration(), first + 4);
}

// Escape is refused with no session, ends a ready or capturing one, and is swallowed without
// effect while a copy is being saved.
TEST(ScrollingCaptureCoordinator, EscapeByPhase) {
    {
        Harness h;
        EXPECT_FALSE(h.coordinator->handleEscape()); // no session
        h.begin();
        EXPECT_TRUE(h.coordinator->handleEscape());
        EXPECT_EQ(h.ended, 1);
        EXPECT_EQ(h.coordinator->sessionMetrics().preStartEscapeCancelCount, 1);
    }
    {
        Harness h;
        h.begin();
        ASSERT_TRUE(h.startAndWaitForFirstFrame());
        EXPECT_TRUE(h.coordinator->handleEscape());
        EXPECT_FALSE(h.coordinator->isActive());
        EXPECT_EQ(h.ended, 1);
    }
    {
        Harness h;
        // The slow copy holds the phase at saving long enough for the two blocked inputs below to
        // arrive.
        h.copyDelayMs = 300;
        h.begin();
        ASSERT_TRUE(h.startAndWaitForFirstFrame());
        h.coordinator->complete(ScrollingCaptureCompletionAction::copyToClipboard);
        ASSERT_TRUE(waitUntil([&] { return h.coordinator->sessionModel()->phase() == P::saving; }, 5000));
        EXPECT_TRUE(h.coordinator->handleEscape()); // counted, ignored
        h.coordinator->complete(ScrollingCaptureCompletionAction::download);
        // One for Escape and one for the download request. Neither replaces the copy under way,
        // which still finishes once and plays one sound.
        EXPECT_EQ(h.coordinator->sessionMetrics().finalizingBlockedInputCount, 2);
        EXPECT_TRUE(h.coordinator->isActive());
        ASSERT_TRUE(waitUntil([&] { return h.ended == 1; }, 5000));
        EXPECT_EQ(h.copies, 1);
        EXPECT_EQ(h.sounds, 1);
    }
}

TEST(ScrollingCaptureCoordinator, CopyWhileCapturingRunsTheFinalRefreshAndEndsTheSession) {
    Harness h;
    h.begin();
    ASSERT_TRUE(h.startAndWaitForFirstFrame());
    EXPECT_EQ(h.coordinator->sessionModel()->message(), ScrollingCaptureMessage::scrollOrAutoscrollHint);
    std::vector<P> phases;
    // Connected before complete() because finalizing can pass between two polls; recording on each
    // change catches it.
    QObject::connect(h.coordinator->sessionModel(), &ScrollingCaptureSessionModel::changed,
                     [&] { phases.push_back(h.coordinator->sessionModel()->phase()); });
    h.coordinator->complete(ScrollingCaptureCompletionAction::copyToClipboard);
    ASSERT_TRUE(waitUntil([&] { return h.ended == 1; }, 5000));
    EXPECT_EQ(h.copies, 1);
    EXPECT_NE(std::find(phases.begin(), phases.end(), P::finalizing), phases.end());
    EXPECT_NE(std::find(phases.begin(), phases.end(), P::saving), phases.end());
    // The first frame took one attempt and the final refresh at least one more.
    EXPECT_GE(h.coordinator->sessionMetrics().refreshAttemptCount, 2);
    EXPECT_EQ(h.coordinator->sessionMetrics().finalizingStartCount, 1);
}

TEST(ScrollingCaptureCoordinator, AResultArrivingAfterCancelIsDropped) {
    Harness h;
    h.copyDelayMs = 200;
    h.begin();
    ASSERT_TRUE(h.startAndWaitForFirstFrame());
    h.coordinator->complete(ScrollingCaptureCompletionAction::copyToClipboard);
    // Waiting for the start of the copy, not its end, puts the cancel inside the 200 ms delay.
    ASSERT_TRUE(waitUntil([&] { return h.copyStarts == 1; }, 5000));
    h.coordinator->cancel();
    EXPECT_EQ(h.ended, 1);
    // The fake copy runs on after the cancel. The extra 50 ms gives its result time to reach the
    // coordinator, so a second end or a sound would show up here.
    ASSERT_TRUE(waitUntil([&] { return h.copies == 1; }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(h.ended, 1);
    EXPECT_EQ(h.sounds, 0);
}

// The region spans x 100 to 300, and a margin around it still counts: x 331 is accepted and x 333
// is not. Only an accepted scroll starts the refresh loop.
TEST(ScrollingCaptureCoordinator, ScrollsOutsideTheRegionOrSidewaysDoNotCount) {
    Harness h;
    h.begin();
    ASSERT_TRUE(h.startAndWaitForFirstFrame());
    auto& c = *h.coordinator;
    c.handleScrollEvent({0, 1, false, false}, QPointF(100 + 200 + 33, 150)); // 33 points right
    EXPECT_EQ(c.sessionMetrics().scrollEventCount, 0);
    EXPECT_FALSE(c.isRefreshLoopRunning());
    // Inside the region but sideways: the message changes to tell the user, yet the event is not
    // counted.
    c.handleScrollEvent({1, 0, false, false}, QPointF(150, 150));
    EXPECT_EQ(c.sessionModel()->message(), ScrollingCaptureMessage::scrollVertically);
    EXPECT_EQ(c.sessionMetrics().scrollEventCount, 0);
    c.handleScrollEvent({0, 1, false, false}, QPointF(100 + 200 + 31, 150));
    EXPECT_EQ(c.sessionMetrics().scrollEventCount, 1);
    EXPECT_TRUE(c.isRefreshLoopRunning());
}

// The limit follows the format of the current session, so it changes when the PNG session replaces
// the WebP one. WebP stores each dimension in 14 bits, hence 16383. Both sessions also end with a
// null callback.
TEST(ScrollingCaptureCoordinator, WebPLimitsTheImageToWhatItCanEncode) {
    Harness h;
    h.coordinator->beginSession(QRectF(0, 0, 10, 10), ImageFormat::webp(), nullptr, nullptr);
    EXPECT_EQ(h.coordinator->outputHeightLimit(), 16383);
    h.coordinator->beginSession(QRectF(0, 0, 10, 10), ImageFormat::png(), nullptr, nullptr);
    EXPECT_EQ(h.coordinator->outputHeightLimit(), 32768);
    h.coordinator->cancel();
}
} // namespace
