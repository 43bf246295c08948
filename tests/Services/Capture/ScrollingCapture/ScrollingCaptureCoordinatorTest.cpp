// A scrolling-capture session with fakes for the capture engine and the result services.
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCoordinator.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureChromePanel.h"
#include "support/RecordingLogger.h"
#include "support/ScrollingCorpus/ScrollingCorpus.h"
#include "support/WaitUntil.h"

#include <QCoroTimer>
#include <QTest>
#include <gtest/gtest.h>

using Phase = ScrollingCapturePhase;
using Action = ScrollingCaptureCompletionAction;

namespace {

// Suspends the calling coroutine and lets the event loop run meanwhile. The timer lives in the
// coroutine's own frame and so lasts until it has fired.
QCoro::Task<void> pauseFor(int ms) {
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    auto w = qCoro(t).waitForTimeout();
    co_await w;
}

// A page behind the region that a test scrolls by setting `offset`; stills show its rows.
struct SessionFixture {
    // The offset must leave 160 rows below it within this content, or the stills would run past
    // the end of the page.
    ScrollingCorpus::Sequence page =
        ScrollingCorpus::makeSequence({.seed = 5, .width = 200, .height = 160, .frameCount = 30});
    int offset = 0;
    QRectF region{100, 100, 200, 160};
    int copies = 0;
    QImage copied;
    // While set, the fake copy does not finish, which holds a session in its saving phase for as
    // long as a test needs.
    bool holdCopy = false;
    // Set on entry to the copy, whereas copies is raised once it is through; a test can thus tell
    // a copy under way from one that is done.
    bool copyStarted = false;
    int sounds = 0;
    int ended = 0;
    // Left empty, a download counts as cancelled by the user.
    std::optional<CaptureDownloadOutcome> downloadOutcome;
    std::vector<QImage> quitSaves;
    CaptureDownloadOutcome quitSaveOutcome =
        CaptureDownloadOutcome::saved(QUrl::fromLocalFile(QStringLiteral("/tmp/kept.png")));
    std::vector<QUrl> opened;

    // Fixed at 200 by 160, so a test that captures a region of another size has to replace
    // capturePreparedArea.
    QImage still() const { return page.content.copy(0, offset, 200, 160); }

    // The fakes hold a pointer to this fixture, so it has to outlive the coordinator. The tests
    // see to that by declaring the fixture first.
    ScrollingCaptureCoordinator::Dependencies deps() {
        ScrollingCaptureCoordinator::Dependencies d;
        d.prepareAreaCapture = [this](QRectF rect, CaptureExclusions exclusions,
                                      std::shared_ptr<ShareableContentLoad>)
            -> QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>> {
            // Checked on every capture of the fixture: the application's own windows must be asked
            // to be left out.
            EXPECT_TRUE(exclusions.ownApplication);
            PreparedAreaCaptureContext c;
            // Output and logical size are equal, so one point is one pixel and the tests can count
            // in rows.
            c.logicalCropSize = rect.size();
            c.outputWidth = int(rect.width());
            c.outputHeight = int(rect.height());
            co_return c;
        };
        d.capturePreparedArea = [this](PreparedAreaCaptureContext)
            -> QCoro::Task<CaptureExpected<std::optional<PreparedAreaCaptureResult>>> {
            co_return std::optional<PreparedAreaCaptureResult>(PreparedAreaCaptureResult{still(), 1});
        };
        d.copyBitmap = [this](QImage image, double) -> QCoro::Task<bool> {
            copyStarted = true;
            // Asks again every 5 ms, so clearing holdCopy releases the copy shortly afterwards and
            // not at once.
            while (holdCopy) {
                auto p = pauseFor(5);
                co_await p;
            }
            ++copies;
            copied = image;
            co_return true;
        };
        d.download = [this](QImage, double, ImageFormat) -> QCoro::Task<CaptureDownloadOutcome> {
            co_return downloadOutcome.value_or(CaptureDownloadOutcome::cancelled());
        };
        d.saveForQuit = [this](QImage image, double, ImageFormat) -> QCoro::Task<CaptureDownloadOutcome> {
            quitSaves.push_back(image);
            co_return quitSaveOutcome;
        };
        d.saveForEditor = [](QImage, double) -> QCoro::Task<CaptureResult> {
            co_return CaptureResult::success(QUrl::fromLocalFile(QStringLiteral("/tmp/edit.png")));
        };
        d.openEditor = [this](QUrl url) { opened.push_back(url); };
        d.playCaptureSound = [this] { ++sounds; };
        d.displays = [] {
            return std::vector<ScrollingCaptureCoordinator::Display>{
                {QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), 1}};
        };
        // Most tests look at the session alone; those about the panels set this to true on their
        // own copy.
        d.showsChrome = false;
        return d;
    }
    void begin(ScrollingCaptureCoordinator& c) {
        c.beginSession(region, ImageFormat::png(), nullptr, [this] { ++ended; });
    }
    // Scrolls the page under the region by wheel clicks of 18 points, or only `rows` where the
    // page ends sooner, and waits for the commit.
    void scroll(ScrollingCaptureCoordinator& c, int clicks = 1, std::optional<int> rows = {}) {
        // The page moves before the event is sent, so whatever still the commit takes already
        // shows the new rows. Passing 0 for rows sends a click that moves nothing, as at the end
        // of a page.
        offset += rows.value_or(18 * clicks);
        // Read before the event, since the wait needs a count from before the commit it looks for.
        const auto before = c.metrics().refreshAttemptCount;
        c.handleScrollEvent({0, double(clicks), false, false, region.center()});
        // Both conditions are needed: before the loop has started it is not running either, and a
        // raised count alone may be seen while the commit is still at work. A timeout leaves only
        // this helper, not the calling test.
        ASSERT_TRUE(
            waitUntil([&] { return c.metrics().refreshAttemptCount > before && !c.isRefreshLoopRunning(); }));
    }
};

} // namespace

// Beginning while a session is active first ends that one and then starts the new one, and both
// raise the generation, hence g + 2. Work still carrying the old number can so be told from the
// new session's.
TEST(ScrollingCaptureCoordinator, ASecondBeginEndsTheFirstOnceAndRaisesTheGenerationByTwo) {
    SessionFixture f;
    ScrollingCaptureCoordinator c(f.deps());
    f.begin(c);
    const qint64 g = c.sessionGeneration();
    EXPECT_EQ(c.model()->phase(), Phase::ready);
    EXPECT_TRUE(c.areKeyMonitorsInstalled());
    int second = 0;
    c.beginSession(f.region, ImageFormat::png(), nullptr, [&] { ++second; });
    EXPECT_EQ(f.ended, 1);
    EXPECT_EQ(c.sessionGeneration(), g + 2);
    EXPECT_EQ(c.model()->phase(), Phase::ready);
    c.cancel();
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(c.areKeyMonitorsInstalled());
    const qint64 after = c.sessionGeneration();
    c.cancel(); // no session: no callback, the generation still moves
    EXPECT_EQ(c.sessionGeneration(), after + 1);
    EXPECT_EQ(f.ended, 1);
    EXPECT_EQ(second, 1);
}

// Escape is not taken without a session, cancels one that is ready or capturing, and is swallowed
// while a result is being saved.
TEST(ScrollingCaptureCoordinator, EscapeByPhase) {
    SessionFixture f;
    ScrollingCaptureCoordinator c(f.deps());
    EXPECT_FALSE(c.handleSessionEscapeKey());
    f.begin(c);
    EXPECT_TRUE(c.handleSessionEscapeKey());
    EXPECT_FALSE(c.isActive());
    EXPECT_EQ(f.ended, 1);
    // Escape comes right after Start here, with no wait for the first frame.
    f.begin(c);
    c.startCapture();
    EXPECT_TRUE(c.handleSessionEscapeKey());
    EXPECT_EQ(f.ended, 2);
    f.begin(c);
    c.startCapture();
    ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
    // Without the hold the copy could end the session before Escape is pressed, and the saving
    // phase would go unseen.
    f.holdCopy = true;
    c.complete(Action::copyToClipboard);
    ASSERT_TRUE(waitUntil([&] { return c.model()->phase() == Phase::saving; }));
    EXPECT_TRUE(c.handleSessionEscapeKey()); // taken, but the session goes on
    EXPECT_TRUE(c.isActive());
    // The key press is counted as blocked input, the same count that a second press of a finish
    // button raises.
    EXPECT_EQ(c.metrics().finalizingBlockedInputCount, 1);
    f.holdCopy = false;
    ASSERT_TRUE(waitUntil([&] { return !c.isActive(); }));
    EXPECT_EQ(f.copies, 1);
}

// Runs a whole session from Start to the clipboard. Six scrolls of two clicks move 216 rows, and
// the last adds 18, 5 or 13, so with the first 160 rows the image is 394, 381 or 389 tall. The
// short last steps matter because the wheel still reports a full click of 18 there, and the
// stitcher has to believe the picture instead.
TEST(ScrollingCaptureCoordinator, ScrollingThenCopyGivesTheTallPageAndEndsTheSession) {
    // The last click moves a whole click, or only the few rows the page had left.
    for (const int lastClickRows : {18, 5, 13}) {
        SCOPED_TRACE(lastClickRows);
        SessionFixture f;
        ScrollingCaptureCoordinator c(f.deps());
        f.begin(c);
        c.startCapture();
        ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
        EXPECT_EQ(c.model()->message(), ScrollingCaptureMessage::scrollOrAutoscrollHint);
        for (int i = 0; i < 6; ++i)
            f.scroll(c, 2);
        f.scroll(c, 1, lastClickRows);
        EXPECT_GE(c.model()->acceptedFrameCount(), 6);
        EXPECT_EQ(c.model()->message(), std::nullopt); // the first append cleared the hint
        // Direction 1 stands for positive wheel values, the way the helper scrolls; the appends
        // have locked it.
        EXPECT_EQ(c.lockedScrollDirection(), 1);
        // Held, so that the session is still finishing when the second press comes: otherwise a
        // merge done before the first press looked at it could end the whole session within it.
        f.holdCopy = true;
        c.complete(Action::copyToClipboard);
        c.complete(Action::copyToClipboard); // a second press is only counted
        EXPECT_EQ(c.metrics().finalizingBlockedInputCount, 1);
        // Released only after both presses were made.
        f.holdCopy = false;
        ASSERT_TRUE(waitUntil([&] { return !c.isActive(); }));
        EXPECT_EQ(f.copies, 1);
        EXPECT_EQ(f.sounds, 1);
        EXPECT_EQ(f.ended, 1);
        EXPECT_EQ(f.copied.size(), QSize(200, 160 + f.offset));
        // Compares every pixel, so one row lost, doubled or misplaced fails. The copy is converted
        // first because comparing QImages takes the format into account.
        EXPECT_TRUE(f.copied.convertToFormat(QImage::Format_RGB32) ==
                    f.page.content.copy(0, 0, 200, 160 + f.offset));
    }
}

// A live frame seen after a scroll is prepared while the commit waits for its frame: a commit of
// those pixels takes that work, one of other pixels (the page still on its way) does it itself.
TEST(ScrollingCaptureCoordinator, ACommitTakesTheWorkDoneOnTheFrameSeenSinceTheScroll) {
    RecordingLogger log;
    SessionFixture f;
    ScrollingCaptureCoordinator c(f.deps());
    f.begin(c);
    c.startCapture();
    ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
    // Raised for each live frame over the whole test, so that a later frame has a higher number.
    qint64 sequence = 0;
    for (const bool settled : {true, false, true}) {
        SCOPED_TRACE(settled);
        f.offset += 18;
        const auto before = c.metrics().refreshAttemptCount;
        c.handleScrollEvent({0, 1, false, false, f.region.center()});
        // The unsettled picture lags 7 rows behind the page, as if it were still moving. The
        // commit then finds other pixels than the ones prepared.
        const QImage seen = settled ? f.still() : f.page.content.copy(0, f.offset - 7, 200, 160);
        // Handed over before waitUntil lets the event loop run, so the frame is there while the
        // commit still waits.
        c.publishLivePreviewFrame({++sequence, seen, scrollingCaptureUptime(), std::nullopt});
        ASSERT_TRUE(
            waitUntil([&] { return c.metrics().refreshAttemptCount > before && !c.isRefreshLoopRunning(); }));
        // The log gathers the entries of all rounds, so the last one belongs to this scroll.
        const auto updates = log.entries(QStringLiteral("ScrollingCaptureDebug stitch-update"));
        ASSERT_FALSE(updates.empty());
        ASSERT_TRUE(updates.back().context);
        EXPECT_EQ(updates.back().context->value(QStringLiteral("outcome")), QStringLiteral("appended"));
        // The row is appended in either case; only this entry tells whether the earlier work was
        // used.
        EXPECT_EQ(updates.back().context->value(QStringLiteral("preparedAhead")),
                  settled ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // The first frame and three appended ones: the lagging preview cost no step.
    EXPECT_EQ(c.model()->acceptedFrameCount(), 4);
    c.cancel();
}

// One wheel input that shows the last screen again proves little (a page slow to redraw, a click
// that scrolled nothing): the end is told only on the second in a row.
TEST(ScrollingCaptureCoordinator, TheWheelReachesTheBottomOnTheSecondInputThatShowsTheLastScreen) {
    SessionFixture f;
    ScrollingCaptureCoordinator c(f.deps());
    f.begin(c);
    c.startCapture();
    ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
    f.scroll(c, 2);
    f.scroll(c, 2);
    ASSERT_EQ(c.model()->acceptedFrameCount(), 3);
    // Zero rows: the click is reported, but the page stays where it is.
    f.scroll(c, 1, 0);
    EXPECT_NE(c.model()->message(), ScrollingCaptureMessage::reachedBottom);
    // The second such click in a row confirms the end; no frame was added by either.
    f.scroll(c, 1, 0);
    EXPECT_EQ(c.model()->message(), ScrollingCaptureMessage::reachedBottom);
    EXPECT_EQ(c.model()->acceptedFrameCount(), 3);
    c.cancel();
}

// A quit keeps what a session has: saved by the quit's own road, once however often it asks, a
// finish under way let end instead, and the quit told of the end in every case.
TEST(ScrollingCaptureCoordinator, AQuitSavesTheImageOnceAndIsToldOfTheEnd) {
    // How far the session has come when the quit arrives. From scrolled on there is more than one
    // frame; copying has a finish under way, and failingSave makes the quit's own save fail.
    enum class Before { nothing, started, scrolled, copying, failingSave };
    for (const Before before :
         {Before::nothing, Before::started, Before::scrolled, Before::copying, Before::failingSave}) {
        SCOPED_TRACE(int(before));
        SessionFixture f;
        ScrollingCaptureCoordinator c(f.deps());
        int told = 0;
        // Told within the call itself, with no turn of the event loop, or a quit without a session
        // would wait for nothing.
        c.endForQuit([&] { ++told; }); // no session: told at once
        EXPECT_EQ(told, 1);
        told = 0;
        f.begin(c);
        if (before != Before::nothing) {
            c.startCapture();
            ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
        }
        if (before != Before::nothing && before != Before::started)
            f.scroll(c, 2);
        if (before == Before::copying) {
            // Holds the finish open, so that the quit meets a copy that has begun but is not done.
            f.holdCopy = true;
            c.complete(Action::copyToClipboard);
            ASSERT_TRUE(waitUntil([&] { return f.copyStarted; }));
        }
        // A save that fails must still end the session and tell the quit, otherwise the
        // application could not close.
        if (before == Before::failingSave)
            f.quitSaveOutcome = CaptureDownloadOutcome::failed(CaptureError::cancelled());
        c.endForQuit([&] { ++told; });
        c.endForQuit([&] { ++told; }); // a second quit waits for the same end
        // Released after both requests were made, so both of them meet the unfinished copy.
        f.holdCopy = false;
        ASSERT_TRUE(waitUntil([&] { return !c.isActive(); }));
        // Both callbacks are called, although there is a single end and at most one save.
        EXPECT_EQ(told, 2);
        EXPECT_EQ(f.ended, 1);
        // Nothing is saved before Start, as there is no image yet. A copy under way already keeps
        // the image, so the quit adds no file of its own.
        EXPECT_EQ(f.quitSaves.size(), before == Before::nothing || before == Before::copying ? 0u : 1u);
        EXPECT_EQ(f.copies, before == Before::copying ? 1 : 0);
        if (before == Before::scrolled) {
            ASSERT_EQ(f.quitSaves.size(), 1u);
            EXPECT_TRUE(f.quitSaves.front().convertToFormat(QImage::Format_RGB32) ==
                        f.page.content.copy(0, 0, 200, 160 + f.offset));
        }
    }
}

// Follows what scroll events add to the pending distance. After the first frame the test does not
// wait again, so what an event left pending is still there to be read by the next line.
TEST(ScrollingCaptureCoordinator, ScrollEventsOutsideTheSlopSidewaysOrAgainstTheLock) {
    SessionFixture f;
    ScrollingCaptureCoordinator c(f.deps());
    f.begin(c);
    c.handleScrollEvent({0, -1, false, false, f.region.center()}); // before Start: ignored
    EXPECT_EQ(c.metrics().scrollEventCount, 0);
    c.startCapture();
    ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
    // A point on the right edge, at x 300, halfway up; the offsets in the table are distances from
    // that edge.
    const QPointF right(f.region.right(), f.region.center().y());
    struct Case {
        const char* name;
        ScrollingCaptureScrollEvent event;
        double pending;
    };
    // An event holds the sideways and vertical amount, whether it is precise, whether it is
    // synthetic, and the pointer's position. Wheel lines count 18 points, precise amounts are
    // points already. The slop around the region ends between 31 and 33 points, and a precise step
    // has to be larger than 0.4.
    const Case cases[] = {
        {"a wheel line is 18 points", {0, -1, false, false, f.region.center()}, -18},
        {"31 points outside counts", {0, -1, false, false, right + QPointF(31, 0)}, -18},
        {"33 points outside is ignored", {0, -1, false, false, right + QPointF(33, 0)}, 0},
        {"synthetic counts anywhere", {0, -1, false, true, QPointF(5000, 5000)}, -18},
        {"0.4 precise points are nothing", {0, -0.4, true, false, f.region.center()}, 0},
        {"0.6 precise points count", {0, -0.6, true, false, f.region.center()}, -0.6},
    };
    for (const Case& k : cases) {
        // Pending distances add up, so a case has to start from zero.
        c.resetPendingScroll();
        c.handleScrollEvent(k.event);
        EXPECT_DOUBLE_EQ(c.pendingScrollDistancePoints(), k.pending) << k.name;
    }
    c.resetPendingScroll();
    // Half a line up is 9 points, enough by itself; the event is refused because its sideways part
    // is larger.
    c.handleScrollEvent({1, 0.5, false, false, f.region.center()});
    EXPECT_EQ(c.model()->message(), ScrollingCaptureMessage::scrollVertically);
    EXPECT_DOUBLE_EQ(c.pendingScrollDistancePoints(), 0);

    // Mixed without a lock, then a reversal against the lock.
    c.handleScrollEvent({0, 30.0 / 18, false, false, f.region.center()});
    // 30 points one way and 5 the other leave 25 and the direction of the larger part, with a mark
    // that both ways occurred.
    c.handleScrollEvent({0, -5.0 / 18, false, false, f.region.center()});
    EXPECT_NEAR(c.pendingScrollDistancePoints(), 25, 1e-9);
    EXPECT_EQ(c.pendingScrollDirection(), 1);
    EXPECT_TRUE(c.pendingMixedDirections());
    // With the lock set, the next reversal does not subtract its 5 points but throws away all that
    // was pending. The epoch moves on, so that distances taken before it can be recognised as
    // stale.
    c.setLockedScrollDirection(1);
    const qint64 epoch = c.pendingScrollEpoch();
    c.handleScrollEvent({0, -5.0 / 18, false, false, f.region.center()});
    EXPECT_DOUBLE_EQ(c.pendingScrollDistancePoints(), 0);
    EXPECT_FALSE(c.pendingScrollDirection());
    EXPECT_FALSE(c.pendingMixedDirections());
    EXPECT_EQ(c.pendingScrollEpoch(), epoch + 1);
    EXPECT_FALSE(c.isRefreshLoopRunning());

    // Hand-backs: same epoch adds, too small or stale does nothing, the other way mixes.
    c.setLockedScrollDirection(std::nullopt);
    // With 7 points pending, a hand-back of 20 gives 27.
    c.handleScrollEvent({0, 7.0 / 18, false, false, f.region.center()});
    c.handBack(ScrollingCaptureCoordinator::ConsumedScroll{20, 1, c.pendingScrollEpoch()});
    EXPECT_NEAR(c.pendingScrollDistancePoints(), 27, 1e-9);
    c.handBack(ScrollingCaptureCoordinator::ConsumedScroll{0.5, 1, c.pendingScrollEpoch()});
    // The epoch is one behind, as for scrolling that was taken up before a reversal; adding it
    // would bring back what was discarded.
    c.handBack(ScrollingCaptureCoordinator::ConsumedScroll{20, 1, c.pendingScrollEpoch() - 1});
    EXPECT_NEAR(c.pendingScrollDistancePoints(), 27, 1e-9);
    c.handBack(ScrollingCaptureCoordinator::ConsumedScroll{-3, -1, c.pendingScrollEpoch()});
    EXPECT_TRUE(c.pendingMixedDirections());
}

// Without an earlier step the size is kept between 16 and 1600 with its sign, and zero stays zero.
// After a step of 200 the rows fit the mean of both values, kept between 110 and 370: raw 100
// gives 150, 800 would give 500 and is cut to 370, 10 would give 105 and is raised to 110. After
// small steps the ceiling is 44, so a last step of 1 and a raw 100 do not give 50.
TEST(ScrollingCaptureCoordinator, NormalizedExpectedDeltaPixels) {
    SessionFixture f;
    ScrollingCaptureCoordinator c(f.deps());
    struct Case {
        std::optional<int> last;
        int raw, expected;
    };
    const Case cases[] = {{std::nullopt, 0, 0},
                          {std::nullopt, 5, 16},
                          {std::nullopt, 10, 16},
                          {std::nullopt, 5000, 1600},
                          {std::nullopt, -2400, -1600},
                          {200, 100, 150},
                          {200, 800, 370},
                          {200, 10, 110},
                          {20, 1000, 44},
                          {1, 100, 44}};
    for (const Case& k : cases) {
        c.setLastAcceptedDeltaPixels(k.last);
        EXPECT_EQ(c.normalizedExpectedDeltaPixels(k.raw), k.expected) << k.raw;
    }
}

// The copy cannot be called back once it has begun, so it finishes after the cancel. Its result
// must then start nothing: no sound and no second end callback.
TEST(ScrollingCaptureCoordinator, AResultArrivingAfterCancelIsDropped) {
    SessionFixture f;
    ScrollingCaptureCoordinator c(f.deps());
    f.begin(c);
    c.startCapture();
    ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
    f.holdCopy = true;
    c.complete(Action::copyToClipboard);
    ASSERT_TRUE(waitUntil([&] { return f.copyStarted; }));
    c.cancel();
    EXPECT_EQ(f.ended, 1);
    f.holdCopy = false;
    ASSERT_TRUE(waitUntil([&] { return f.copies == 1; }));
    // The copy is done by now; the wait gives any follow-up time to run before its absence is
    // checked.
    QTest::qWait(20);
    EXPECT_EQ(f.sounds, 0);
    EXPECT_EQ(f.ended, 1);
}

// The fixture's download reports a cancel by default. That is no error, so no message appears, and
// the session stays open with its image for another choice.
TEST(ScrollingCaptureCoordinator, CancelledDownloadReturnsToTheBarAndEditOpensTheEditorAfterTheEnd) {
    SessionFixture f;
    ScrollingCaptureCoordinator c(f.deps());
    f.begin(c);
    c.startCapture();
    ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
    c.complete(Action::download);
    // The finish request has to be cleared as well, or the next press would be counted as blocked.
    ASSERT_TRUE(waitUntil([&] { return c.model()->phase() == Phase::stopped && !c.isFinishRequested(); }));
    EXPECT_EQ(c.model()->message(), std::nullopt);
    EXPECT_TRUE(c.isActive());
    c.complete(Action::edit); // the bar works again
    ASSERT_TRUE(waitUntil([&] { return !c.isActive(); }));
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.ended, 1);
}

// The limit depends on the file format: 16383 is the largest side a WebP image can have, while PNG
// gets 32768. Halting at the limit takes away the scroll monitor but not the image, which can
// still be copied.
TEST(ScrollingCaptureCoordinator, TheHeightLimitHaltsAndTheResultBarStillSaves) {
    SessionFixture f;
    ScrollingCaptureCoordinator c(f.deps());
    c.beginSession(f.region, ImageFormat::webp(), nullptr, [&] { ++f.ended; });
    EXPECT_EQ(c.maxOutputHeight(), 16383);
    c.cancel();
    f.begin(c);
    EXPECT_EQ(c.maxOutputHeight(), 32768);
    c.startCapture();
    ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
    c.haltCapture(ScrollingCaptureMessage::maximumSizeReached);
    EXPECT_EQ(c.model()->phase(), Phase::stopped);
    EXPECT_FALSE(c.isScrollMonitorInstalled());
    c.complete(Action::copyToClipboard);
    ASSERT_TRUE(waitUntil([&] { return !c.isActive(); }));
    EXPECT_EQ(f.copies, 1);
}

// While capturing, no panel covers the region wherever the screen has room: near each edge, and
// as wide as the screen. A region that fills the screen keeps its chrome over it, and every grab
// of it is taken with that chrome hidden, shown again after.
TEST(ScrollingCaptureCoordinator, TheChromeStandsOutsideTheRegionOrIsHiddenForEachGrab) {
    const ScreenSpace space{QRect(0, 0, 1920, 1080)};
    struct Case {
        const char* name;
        QRectF region;
        bool room;
    };
    for (const Case& k : {Case{"top of the screen", {80, 200, 600, 870}, true},
                          Case{"bottom of the screen", {600, 0, 600, 700}, true},
                          Case{"whole width", {0, 300, 1920, 500}, true},
                          Case{"wide, preview squeezed", {160, 300, 1600, 600}, true},
                          Case{"whole screen", {0, 0, 1920, 1080}, false}}) {
        SCOPED_TRACE(k.name);
        SessionFixture f;
        f.region = k.region;
        // The stills have to be as large as the region, so the page is made anew at its size.
        f.page = ScrollingCorpus::makeSequence(
            {.seed = 5, .width = int(k.region.width()), .height = int(k.region.height()), .frameCount = 4});
        ScrollingCaptureCoordinator::Dependencies d = f.deps();
        d.showsChrome = true;
        d.space = [space] { return space; };
        // Stays empty until a grab happens and then holds the most panels seen over the region at
        // any grab. The check against 0 below thus also proves that there was one.
        std::optional<int> coveringAtGrab;
        // The fake has to ask the coordinator, which is built only later from these very
        // dependencies; the pointer is set before the session begins.
        ScrollingCaptureCoordinator* self = nullptr;
        d.capturePreparedArea = [&](PreparedAreaCaptureContext)
            -> QCoro::Task<CaptureExpected<std::optional<PreparedAreaCaptureResult>>> {
            coveringAtGrab = std::max(coveringAtGrab.value_or(0), int(self->chromeOverRegion().size()));
            co_return std::optional<PreparedAreaCaptureResult>(PreparedAreaCaptureResult{
                f.page.content.copy(0, f.offset, int(k.region.width()), int(k.region.height())), 1});
        };
        ScrollingCaptureCoordinator c(std::move(d));
        self = &c;
        f.begin(c);
        c.startCapture();
        ASSERT_TRUE(waitUntil(
            [&] { return c.model()->acceptedFrameCount() == 1 && c.previewWindow()->isVisible(); }));
        ASSERT_TRUE(c.model()->message().has_value()); // the hint bubble
        c.layoutChrome();
        // Outside a grab, panels lie over the region exactly when the screen has no room beside
        // it.
        EXPECT_EQ(c.chromeOverRegion().isEmpty(), k.room);
        EXPECT_EQ(coveringAtGrab, 0);
        for (int i : {3, 4, 5}) // the pill, the result bar and the bubble are up
            EXPECT_TRUE(c.panel(i)->isVisible()) << i;
        if (!k.room) {
            EXPECT_FALSE(c.chromeOverRegion().isEmpty()) << "shown again after the grab";
        }
        c.cancel();
    }
}

// Our other windows over the region are hidden for the session and come back after it; one
// beside the region, and one closed meanwhile, are left as they are.
TEST(ScrollingCaptureCoordinator, OurWindowsOverTheRegionAreHiddenForTheSession) {
    // The three windows are declared before the coordinator, so they outlive it and it can show
    // them again.
    SessionFixture f;
    const ScreenSpace space{QRect(0, 0, 1920, 1080)};
    QWidget over, closed, beside;
    // Root coordinates: the region (100, 100, 200, 160) y-up lies at y 820..980 of the root.
    over.setGeometry(150, 850, 100, 60);
    closed.setGeometry(120, 900, 50, 50);
    beside.setGeometry(700, 300, 100, 100);
    for (QWidget* w : {&over, &closed, &beside})
        w->show();
    ScrollingCaptureCoordinator::Dependencies d = f.deps();
    d.space = [space] { return space; };
    d.ownWindows = [&] { return QList<QWidget*>{&over, &closed, &beside}; };
    ScrollingCaptureCoordinator c(std::move(d));
    f.begin(c);
    // Hidden from the beginning of the session, before Start is pressed.
    EXPECT_FALSE(over.isVisible());
    EXPECT_FALSE(closed.isVisible());
    EXPECT_TRUE(beside.isVisible());
    // Closed while the session has it hidden, so the end must not bring it back.
    closed.close();
    c.startCapture();
    ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
    EXPECT_FALSE(over.isVisible());
    c.cancel();
    EXPECT_TRUE(over.isVisible());
    EXPECT_FALSE(closed.isVisible());
    EXPECT_TRUE(beside.isVisible());
}

// A frame that cannot be placed blames the pace only when the scrolling left it too little overlap
// with the last one; a region that changed under a small step is not the user's speed.
TEST(ScrollingCaptureCoordinator, ScrollingTooFastOnlyWhenThePaceLeftNoOverlap) {
    // Eight clicks move 144 of 160 rows and leave 16 in common, too few to place the frame. One
    // click leaves 142, so there the other picture is to blame and not the pace.
    for (const bool tooFar : {true, false}) {
        SCOPED_TRACE(tooFar ? "eight clicks at once" : "one click, another picture");
        SessionFixture f;
        const ScrollingCorpus::Sequence other =
            ScrollingCorpus::makeSequence({.seed = 11, .width = 200, .height = 160, .frameCount = 30});
        bool swapped = false;
        ScrollingCaptureCoordinator::Dependencies d = f.deps();
        d.capturePreparedArea = [&](PreparedAreaCaptureContext)
            -> QCoro::Task<CaptureExpected<std::optional<PreparedAreaCaptureResult>>> {
            const QImage image = swapped ? other.content.copy(0, 0, 200, 160) : f.still();
            co_return std::optional<PreparedAreaCaptureResult>(PreparedAreaCaptureResult{image, 1});
        };
        ScrollingCaptureCoordinator c(std::move(d));
        f.begin(c);
        c.startCapture();
        ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
        // A first step that succeeds, so that the failure after it is measured against a normal
        // session with two frames.
        f.scroll(c, 1);
        ASSERT_EQ(c.model()->acceptedFrameCount(), 2);
        // Set before the scroll, since the commit that follows takes its picture through this
        // switch.
        swapped = !tooFar;
        f.scroll(c, tooFar ? 8 : 1);
        EXPECT_EQ(c.model()->acceptedFrameCount(), 2) << "nothing placed";
        EXPECT_EQ(c.model()->message() == ScrollingCaptureMessage::scrollingTooFast, tooFar);
        c.cancel();
    }
}

// The stitcher's preview sizes follow the selection's width and the room above its bottom edge, in
// the display's pixels; the border is interactive only before Start and goes with the session; a
// new message moves its bubble on the next turn of the main loop, not at once.
TEST(ScrollingCaptureCoordinator, PreviewSizesBorderAndDeferredBubbleLayout) {
    struct Case {
        QRectF visible, region;
        int width, height;
    };
    // At scale 2 the width of 1000 would be 2000 pixels and is cut to 720, while 100 gives 200 and
    // is raised to 320. The height is the room from the region's bottom to the top of the visible
    // area: (1080 - 580) × 2 = 1000. With 30 points left it would be 60 and is raised to 160. In
    // the last row the region starts below the visible area, so the room counts from y 50: 1030 ×
    // 2 = 2060.
    for (const Case& k : {Case{{0, 0, 1920, 1080}, {100, 580, 1000, 200}, 720, 1000},
                          Case{{0, 0, 1920, 1080}, {100, 1050, 1000, 20}, 720, 160},
                          Case{{0, 50, 1920, 1030}, {100, 0, 100, 300}, 320, 2060}}) {
        SessionFixture f;
        f.region = k.region;
        ScrollingCaptureCoordinator::Dependencies d = f.deps();
        d.displays = [&] {
            return std::vector<ScrollingCaptureCoordinator::Display>{
                {QRectF(0, 0, 1920, 1080), k.visible, 2}};
        };
        ScrollingCaptureCoordinator c(std::move(d));
        f.begin(c);
        EXPECT_EQ(c.previewPixelWidth(), k.width);
        EXPECT_EQ(c.previewMaxPixelHeight(), k.height);
        c.cancel();
    }

    // Stands in for the border windows and writes down the calls in their order. Highlight updates
    // are left out of the record, as their number is not under test.
    struct Borders : ScrollingCaptureRegionOverlays {
        std::vector<std::string>* events;
        explicit Borders(std::vector<std::string>* e) : events(e) {}
        void show(const QRectF&, ScrollingCaptureRegionCallbacks) override { events->push_back("show"); }
        void updateHighlight(const QRectF&) override {}
        void setInteractionEnabled(bool on) override { events->push_back(on ? "interactive" : "passive"); }
        void close() override { events->push_back("close"); }
        QList<QWidget*> windows() const override { return {}; }
    };
    // Declared before the coordinator, whose overlays write into it until they are closed.
    std::vector<std::string> events;
    SessionFixture f;
    const ScreenSpace space{QRect(0, 0, 1920, 1080)};
    ScrollingCaptureCoordinator::Dependencies d = f.deps();
    d.showsChrome = true;
    d.space = [space] { return space; };
    d.makeRegionOverlays = [&] { return std::make_unique<Borders>(&events); };
    ScrollingCaptureCoordinator c(std::move(d));
    f.begin(c);
    c.startCapture();
    ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1 && c.panel(5)->isVisible(); }));
    // The place of the first hint, kept for comparison with the bubble after the message has
    // changed.
    const QRect hint = c.panel(5)->geometry();
    c.model()->setMessage(ScrollingCaptureMessage::scrollVertically);
    EXPECT_EQ(c.panel(5)->geometry(), hint) << "not synchronously";
    // The two texts differ in width, so a changed width shows that the layout has run.
    ASSERT_TRUE(waitUntil([&] { return c.panel(5)->geometry().width() != hint.width(); }));
    c.cancel();
    // The border is interactive from the start without being told so, turns passive at Start, and
    // is closed once.
    EXPECT_EQ(events, (std::vector<std::string>{"show", "passive", "close"}));
}
