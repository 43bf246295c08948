// Automatic scrolling driven against a page that the fake poster's clicks scroll.
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCoordinator.h"
#include "support/FakeSyntheticScrollPoster.h"
#include "support/RecordingPointerControl.h"
#include "support/ScrollingCorpus/ScrollingCorpus.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using AutoStop = ScrollingCaptureAutoScrollStopReason;

// Records the warps and moves the fake pointer there, as the server would.
struct WarpingPointer : RecordingPointerControl {
    std::function<void(QPoint)> moved;
    void warpPointer(QPoint p) override {
        RecordingPointerControl::warpPointer(p);
        moved(p);
    }
};

// A region 200 points wide at (100, 100) y-up on a 1920 x 1080 monitor whose root y is 1080 − y;
// one wheel click moves the page `pixelsPerClick` rows until its end. A taller region plans
// longer steps, of several clicks.
struct AutoScrollPage {
    int height;
    ScrollingCorpus::Sequence page;
    QRectF region;
    int offset = 0;
    int pixelsPerClick = 20;
    int stillCount = 0;
    int noisyStills = 0;         // the next stills show noise instead of the page
    bool changingStills = false; // every still moves the page on
    std::function<void(int click)> onClick;
    std::function<void()> onStill; // as a still is taken, before it is handed back
    FakeSyntheticScrollPoster poster;
    WarpingPointer pointer;
    QImage copied;
    int ended = 0;
    ScrollingCaptureCoordinator* coordinator = nullptr;
    const ScreenSpace space{QRect(0, 0, 1920, 1080)};

    explicit AutoScrollPage(int regionHeight = 160)
        : height(regionHeight),
          page(ScrollingCorpus::makeSequence({.seed = 11, .width = 200, .height = height, .frameCount = 16})),
          region(100, 100, 200, height) {
        placePointer({200, 180});
        pointer.moved = [this](QPoint p) { poster.current->root = p; };
        poster.onClick = [this](int button) {
            EXPECT_EQ(button, 5);
            offset = std::min(maxOffset(), offset + pixelsPerClick);
            // The desktop's wheel monitor reports the click back, marked as ours.
            if (coordinator)
                coordinator->handleScrollEvent({0, 1, false, true, pointerAt()});
            if (onClick)
                onClick(int(poster.clicks.size()));
        };
    }
    int maxOffset() const { return page.content.height() - height; }
    void placePointer(QPointF global, quint32 topLevel = 7) {
        poster.current = SyntheticScrollPoster::Pointer{space.toRoot(global).toPoint(), topLevel};
    }
    QPointF pointerAt() const { return space.fromRoot(QPointF(poster.current->root)); }

    QImage still() {
        ++stillCount;
        if (onStill)
            onStill();
        if (changingStills)
            offset = (offset + 23) % maxOffset();
        if (noisyStills > 0) {
            --noisyStills;
            QImage noise(200, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < 200; ++x)
                    noise.setPixel(x, y, qRgb((x * 37 + y * 91) % 256, (x * y) % 256, (x + 3 * y) % 256));
            return noise;
        }
        return page.content.copy(0, offset, 200, height);
    }

    ScrollingCaptureCoordinator::Dependencies deps() {
        ScrollingCaptureCoordinator::Dependencies d;
        d.prepareAreaCapture = [](QRectF rect, CaptureExclusions, std::shared_ptr<ShareableContentLoad>)
            -> QCoro::Task<CaptureExpected<PreparedAreaCaptureContext>> {
            PreparedAreaCaptureContext c;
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
            copied = image;
            co_return true;
        };
        d.displays = [] {
            return std::vector<ScrollingCaptureCoordinator::Display>{
                {QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080), 1}};
        };
        d.space = [this] { return space; };
        d.scrollPoster = &poster;
        d.pointerControl = &pointer;
        d.showsChrome = false;
        return d;
    }
    // Begins, starts and waits for the first frame, as the pill needs.
    void capture(ScrollingCaptureCoordinator& c) {
        coordinator = &c;
        c.beginSession(region, ImageFormat::png(), nullptr, [this] { ++ended; });
        c.startCapture();
        ASSERT_TRUE(waitUntil([&] { return c.model()->acceptedFrameCount() == 1; }));
    }
    bool runEnded(ScrollingCaptureCoordinator& c, int ms = 15000) {
        return waitUntil([&] { return !c.isAutoScrollRunning(); }, ms);
    }
};

} // namespace

TEST(AutoScrollDriver, ScrollsToTheEndLearningTheClickAndCopiesThePage) {
    for (const int perClick : {20, 53}) {
        SCOPED_TRACE(perClick);
        AutoScrollPage f;
        f.pixelsPerClick = perClick;
        f.placePointer({50, 50}); // outside: parked, and put back afterwards
        ScrollingCaptureCoordinator c(f.deps());
        f.capture(c);
        c.toggleAutoScroll();
        ASSERT_TRUE(c.isAutoScrollRunning());
        EXPECT_TRUE(c.model()->isAutoScrolling());
        EXPECT_EQ(c.model()->message(), std::nullopt);                           // the hint went
        ASSERT_EQ(f.pointer.calls, QStringList{QStringLiteral("warp 200,884")}); // 40 % below the top
        ASSERT_TRUE(f.runEnded(c));
        EXPECT_EQ(c.model()->phase(), ScrollingCapturePhase::stopped);
        EXPECT_EQ(c.model()->message(), ScrollingCaptureMessage::reachedBottom);
        EXPECT_FALSE(c.model()->isAutoScrolling());
        EXPECT_FALSE(c.model()->isAutoScrollStopping());
        EXPECT_EQ(f.offset, f.maxOffset());
        ASSERT_TRUE(c.learnedPixelsPerClick());
        EXPECT_GT(*c.learnedPixelsPerClick(), 0);
        EXPECT_LE(*c.learnedPixelsPerClick(), perClick); // the last step may end short
        EXPECT_EQ(c.metrics().autoScrollTickCount, qint64(f.poster.clicks.size()));
        EXPECT_EQ(f.pointer.calls.last(), QStringLiteral("warp 50,1030")); // back where it was
        c.complete(ScrollingCaptureCompletionAction::copyToClipboard);
        ASSERT_TRUE(waitUntil([&] { return !c.isActive(); }));
        EXPECT_TRUE(f.copied.convertToFormat(QImage::Format_RGB32) ==
                    f.page.content.copy(0, 0, 200, 160 + f.maxOffset()));
    }
}

TEST(AutoScrollDriver, UnscrolledHandScrollingIsCommittedFirstAndAPointerInsideStays) {
    // The hand's rows, fewer than its wheel click or not, leave the page's end (300 rows on) a
    // whole number of clicks away or a few rows into the last one.
    for (const int byHand : {20, 7, 13}) {
        SCOPED_TRACE(byHand);
        AutoScrollPage f;
        ScrollingCaptureCoordinator c(f.deps());
        f.capture(c);
        f.offset += byHand;
        c.handleScrollEvent({0, 1, false, false, f.region.center()});
        c.toggleAutoScroll();
        ASSERT_TRUE(f.runEnded(c));
        const auto& reasons = c.metrics().refreshReasonCounts;
        EXPECT_EQ(reasons.value(QStringLiteral("Manual viewport before Auto Scroll")), 1);
        EXPECT_GE(reasons.value(QStringLiteral("Auto-scroll step")), 3);
        EXPECT_EQ(c.model()->message(), ScrollingCaptureMessage::reachedBottom);
        EXPECT_TRUE(f.pointer.calls.isEmpty()); // well inside: never moved
        EXPECT_EQ(f.offset, f.maxOffset());
        c.complete(ScrollingCaptureCompletionAction::copyToClipboard);
        ASSERT_TRUE(waitUntil([&] { return !c.isActive(); }));
        EXPECT_TRUE(f.copied.convertToFormat(QImage::Format_RGB32) ==
                    f.page.content.copy(0, 0, 200, 160 + f.maxOffset()));
    }
}

TEST(AutoScrollDriver, StoppingWhilePostingCommitsTheStepThenEnds) {
    AutoScrollPage f(400); // the second step posts four clicks
    f.pixelsPerClick = 20;
    ScrollingCaptureCoordinator c(f.deps());
    f.capture(c);
    bool sawStopping = false;
    f.onClick = [&](int click) {
        if (click != 3)
            return;
        c.toggleAutoScroll(); // the pill, in the middle of the second step's clicks
        sawStopping = c.model()->isAutoScrollStopping() && c.model()->isAutoScrolling();
    };
    c.toggleAutoScroll();
    ASSERT_TRUE(f.runEnded(c));
    EXPECT_TRUE(sawStopping);
    EXPECT_EQ(f.poster.clicks.size(), 3u);
    EXPECT_EQ(c.model()->phase(), ScrollingCapturePhase::capturing);
    EXPECT_FALSE(c.model()->isAutoScrolling());
    EXPECT_FALSE(c.model()->isAutoScrollStopping());
    EXPECT_EQ(c.model()->message(), std::nullopt);          // the user's stop says nothing
    EXPECT_EQ(c.metrics().autoScrollSettledCommitCount, 2); // the stopped step was still committed
    EXPECT_EQ(c.model()->acceptedFrameCount(), 3);
}

TEST(AutoScrollDriver, APointerThatLeavesTheRegionOrItsWindowStopsBeforeTheNextClick) {
    for (const bool otherWindow : {false, true}) {
        SCOPED_TRACE(otherWindow);
        AutoScrollPage f(400);
        f.pixelsPerClick = 20;
        ScrollingCaptureCoordinator c(f.deps());
        f.capture(c);
        f.onClick = [&](int click) {
            if (click == 2)
                f.placePointer(otherWindow ? QPointF(200, 180) : QPointF(200, 99), otherWindow ? 8 : 7);
        };
        c.toggleAutoScroll();
        ASSERT_TRUE(f.runEnded(c));
        EXPECT_EQ(f.poster.clicks.size(), 2u);
        EXPECT_EQ(c.autoScrollController().stopReason(), AutoStop::userToggle);
        EXPECT_EQ(c.model()->message(), std::nullopt);
        EXPECT_FALSE(c.model()->isAutoScrolling());
    }
}

TEST(AutoScrollDriver, AFailedAlignmentCommitsTheSameStepAgain) {
    AutoScrollPage f;
    ScrollingCaptureCoordinator c(f.deps());
    f.capture(c);
    f.onClick = [&](int click) {
        if (click == 2)
            f.noisyStills = 2; // the settle wait's two stills: equal, but nothing like the page
    };
    c.toggleAutoScroll();
    ASSERT_TRUE(f.runEnded(c));
    EXPECT_GE(c.autoScrollController().retryCount(), 1);
    EXPECT_EQ(c.model()->message(), ScrollingCaptureMessage::reachedBottom);
    c.complete(ScrollingCaptureCompletionAction::copyToClipboard);
    ASSERT_TRUE(waitUntil([&] { return !c.isActive(); }));
    EXPECT_TRUE(f.copied.convertToFormat(QImage::Format_RGB32) ==
                f.page.content.copy(0, 0, 200, 160 + f.maxOffset()));
}

TEST(AutoScrollDriver, CancellingDuringTheSettleWaitLeavesTheNextSessionAlone) {
    AutoScrollPage f;
    f.placePointer({50, 50});
    ScrollingCaptureCoordinator c(f.deps());
    f.capture(c);
    // The settle wait's first still after the first click: the cancel lands inside the wait,
    // whatever the machine's load.
    bool cancelAsked = false;
    f.onStill = [&] {
        if (f.poster.clicks.size() == 1 && !cancelAsked) {
            cancelAsked = true;
            QMetaObject::invokeMethod(
                &c, [&] { c.cancel(); }, Qt::QueuedConnection);
        }
    };
    c.toggleAutoScroll();
    ASSERT_TRUE(waitUntil([&] { return !c.isActive(); }));
    EXPECT_FALSE(c.isAutoScrollRunning());
    EXPECT_EQ(f.pointer.calls.last(), QStringLiteral("warp 50,1030")); // cancel put it back
    const int stills = f.stillCount;
    f.capture(c);
    QTest::qWait(700);
    EXPECT_EQ(f.poster.clicks.size(), 1u);
    EXPECT_FALSE(c.model()->isAutoScrolling());
    EXPECT_EQ(c.model()->acceptedFrameCount(), 1);
    // Only the new session's first frame: a still is taken once two grabs in a row agree.
    EXPECT_EQ(f.stillCount, stills + 2);
    EXPECT_EQ(f.ended, 1);
}

TEST(AutoScrollDriver, TheSettleWaitNeedsTwoEqualStills) {
    for (const bool changing : {false, true}) {
        SCOPED_TRACE(changing);
        AutoScrollPage f;
        ScrollingCaptureCoordinator c(f.deps());
        f.capture(c);
        f.changingStills = changing;
        const int before = f.stillCount;
        QElapsedTimer clock;
        clock.start();
        auto waiting = c.waitForSettledAutoScrollFrame(c.sessionGeneration());
        bool settled = false;
        bool done = false;
        [](auto task, bool& settledOut, bool& doneOut) -> QCoro::Task<void> {
            settledOut = co_await task;
            doneOut = true;
        }(std::move(waiting), settled, done);
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(settled, !changing);
        EXPECT_EQ(f.stillCount - before, changing ? 4 : 2);
        EXPECT_GE(clock.elapsed(), changing ? 3 * 110 : 110); // 120 ms pauses, coarse timers
    }
}

TEST(AutoScrollDriver, WithoutXTestTheRunNeverStarts) {
    AutoScrollPage f;
    f.poster.available = false;
    ScrollingCaptureCoordinator c(f.deps());
    f.capture(c);
    c.toggleAutoScroll();
    EXPECT_FALSE(c.isAutoScrollRunning());
    EXPECT_FALSE(c.model()->isAutoScrolling());
    EXPECT_EQ(c.model()->message(), ScrollingCaptureMessage::accessibilityRequired);
    EXPECT_TRUE(f.poster.clicks.empty());
}

TEST(AutoScrollDriver, TheUsersOwnWheelOverTheRegionStopsTheRun) {
    AutoScrollPage f;
    ScrollingCaptureCoordinator c(f.deps());
    f.capture(c);
    f.onClick = [&](int click) {
        if (click == 2) // the fixture's own reports, marked as ours, never stopped it
            c.handleScrollEvent({0, 1, false, false, f.region.center()});
    };
    c.toggleAutoScroll();
    ASSERT_TRUE(f.runEnded(c));
    EXPECT_EQ(f.poster.clicks.size(), 2u);
    EXPECT_EQ(c.model()->phase(), ScrollingCapturePhase::capturing);
    EXPECT_FALSE(c.model()->isAutoScrolling());
}
