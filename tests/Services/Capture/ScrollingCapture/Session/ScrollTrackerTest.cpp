/*
 * Drives the scroll tracker with made-up events and checks how it adds up pending scroll, hands it
 * to a commit and takes it back. The same tracker state then feeds the refresh decision, which
 * weighs pending distance, time since the last scroll and time since the last refresh. Times are
 * plain numbers given by the test, so nothing waits. Pending scroll belongs to an epoch, and a
 * reset or a reversal against the lock starts a new one.
 */
#include "Services/Capture/ScrollingCapture/ScrollingCaptureScrollTracker.h"

#include <gtest/gtest.h>

namespace {
using Tracker = ScrollingCaptureScrollTracker;
using V = Tracker::Verdict;
// Spans x 100 to 500 and y 100 to 400, so with y-up the top edge is 400. The default pointer (300,
// 250) is its centre.
const QRectF region(100, 100, 400, 300); // y-up points

// The fields in order are sideways delta, vertical delta, the precise flag, the synthetic flag and
// the pointer. Without the precise flag the delta counts in lines of 18 points.
ScrollingCaptureScrollEvent wheel(double lines, QPointF pointer = {300, 250}) {
    return {0, lines, false, false, pointer};
}
ScrollingCaptureScrollEvent precise(double points, QPointF pointer = {300, 250}) {
    return {0, points, true, false, pointer};
}

TEST(ScrollingCaptureScrollTracker, EventTable) {
    struct Case {
        const char* name;
        ScrollingCaptureScrollEvent event;
        V verdict;
        double pending;
    };
    // The pointer cases bracket a margin around the region: 100 - 69 = 31 and 431 - 400 = 31 still
    // count, while 100 - 67 = 33 does not.
    const Case cases[] = {
        {"one wheel line is 18 points", wheel(1), V::counted, 18},
        {"0.4 precise points are too small", precise(0.4), V::ignored, 0},
        {"0.6 precise points count", precise(0.6), V::counted, 0.6},
        {"31 points left of the region counts", wheel(1, {69, 250}), V::counted, 18},
        {"33 points left of the region is ignored", wheel(1, {67, 250}), V::ignored, 0},
        {"33 points below the region is ignored", wheel(1, {300, 67}), V::ignored, 0},
        {"31 points above the region counts", wheel(-1, {300, 431}), V::counted, -18},
        {"synthetic events count anywhere", {0, 1, false, true, {-5000, -5000}}, V::counted, 18},
        {"more sideways than vertical", {5, 4, true, false, {300, 250}}, V::horizontal, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracker t;
        const auto handled = t.handle(c.event, region, 1.0);
        EXPECT_EQ(handled.verdict, c.verdict);
        EXPECT_DOUBLE_EQ(t.pendingScrollDistancePoints, c.pending);
        // An ignored or sideways event must not set the time, or it would put off the moment when
        // the scroll counts as settled.
        EXPECT_EQ(t.lastScrollEventTime.has_value(), c.verdict == V::counted);
    }
}

TEST(ScrollingCaptureScrollTracker, OppositeDirectionsMixUnlessLockedThenReset) {
    Tracker t;
    t.handle(precise(30), region, 1);
    t.handle(precise(-5), region, 1);
    EXPECT_DOUBLE_EQ(t.pendingScrollDistancePoints, 25);
    EXPECT_EQ(t.pendingScrollDirection, 1);
    EXPECT_TRUE(t.pendingMixedDirections);

    Tracker locked;
    locked.lockedScrollDirection = 1;
    locked.handle(precise(30), region, 1);
    // Read after the first scroll, so that the step of one below comes from the reversal alone.
    // The reversing -5 is dropped as well and does not start a new pending distance.
    const int epoch = locked.pendingScrollEpoch;
    EXPECT_EQ(locked.handle(precise(-5), region, 1).verdict, V::reversedAgainstLock);
    EXPECT_DOUBLE_EQ(locked.pendingScrollDistancePoints, 0);
    EXPECT_FALSE(locked.pendingScrollDirection);
    EXPECT_FALSE(locked.pendingMixedDirections);
    EXPECT_EQ(locked.pendingScrollEpoch, epoch + 1);
}

TEST(ScrollingCaptureScrollTracker, HandBackOnlyWithinItsEpoch) {
    Tracker t;
    t.handle(precise(20), region, 1);
    const auto consumed = t.consume();
    // Scroll that arrives while a commit holds the consumed 20 is kept, and the hand-back adds to
    // it: 7 + 20 = 27.
    t.handle(precise(7), region, 1);
    t.handBack(consumed);
    EXPECT_DOUBLE_EQ(t.pendingScrollDistancePoints, 27);
    EXPECT_FALSE(t.pendingMixedDirections);

    // Half a point is too little to hand back, so the distance stays at 27.
    t.handBack(Tracker::ConsumedScroll{0.5, 1, t.pendingScrollEpoch});
    EXPECT_DOUBLE_EQ(t.pendingScrollDistancePoints, 27);
    t.handBack(Tracker::ConsumedScroll{-10, -1, t.pendingScrollEpoch});
    EXPECT_TRUE(t.pendingMixedDirections);

    const auto stale = t.consume();
    t.resetPendingScroll(); // a reversal or a reset since the commit took it
    t.handBack(stale);
    EXPECT_DOUBLE_EQ(t.pendingScrollDistancePoints, 0);
}

TEST(ScrollingCaptureScrollTracker, NormalizedExpectedDeltaPixels) {
    struct Case {
        std::optional<int> last;
        int raw, expected;
    };
    // With no earlier step the size is held between 16 and 1600, and zero stays zero. After a step
    // of 200, a raw 100 gives the mean, 150. A raw 800 has the mean 500 but is capped at 370, and
    // a raw 10 has the mean 105 but is raised to 110. After small steps the cap is 44. The sign
    // comes from the raw value, so -100 after 200 gives -150.
    const Case cases[] = {
        {{}, 0, 0},         {{}, 5, 16},        {{}, 10, 16},    {{}, 5000, 1600},
        {{}, -5000, -1600}, {{}, -2400, -1600}, {200, 100, 150}, {200, 800, 370},
        {200, 10, 110},     {20, 1000, 44},     {1, 100, 44},    {200, -100, -150},
    };
    for (const Case& c : cases) {
        Tracker t;
        t.lastAcceptedDeltaPixels = c.last;
        EXPECT_EQ(t.normalizedExpectedDeltaPixels(c.raw), c.expected)
            << c.raw << " after " << c.last.value_or(0);
    }
}

TEST(ScrollingCaptureScrollTracker, ForcedThresholdFollowsTheLastStep) {
    Tracker t;
    EXPECT_EQ(t.forcedRefreshScrollPoints(2), 42);
    t.lastAcceptedDeltaPixels = 100;
    EXPECT_EQ(t.forcedRefreshScrollPoints(2), 28);
    t.lastAcceptedDeltaPixels = 200;
    EXPECT_EQ(t.forcedRefreshScrollPoints(1), 42);
    // 160 px at scale 2 are 80 points, and 42 % of that is 33.6. The same share of the 50 points
    // above would be 21, held up to 28, and of the 200 points 84, held down to 42.
    t.lastAcceptedDeltaPixels = 160;
    EXPECT_DOUBLE_EQ(t.forcedRefreshScrollPoints(2), 33.6);
}

TEST(ScrollingCaptureRefreshLoop, PassDecisionsOnAFakeClock) {
    using D = ScrollingCaptureRefreshDecision;
    struct Case {
        const char* name;
        double pending;
        double sinceScroll;
        std::optional<int> lastStep;
        bool streamFrame, refreshing;
        std::optional<double> sinceRefresh;
        D decision;
    };
    // With no accepted step, 50 points exceed the forced threshold of 42, so those cases need no
    // settling. After 0.3 s of quiet, 2 points just end the loop while 5 still get a last commit,
    // unless a refresh is running.
    const Case cases[] = {
        {"tiny scroll keeps polling", 2, 0.1, {}, false, false, {}, D::keepPolling},
        {"tiny scroll ends after quiet", 2, 0.3, {}, false, false, {}, D::end},
        {"settled and spaced commits", 12, 0.06, {}, false, false, 0.2, D::commitLiveStitchedPreview},
        {"settled too soon after a refresh", 12, 0.06, {}, false, false, 0.05, D::keepPolling},
        {"not yet settled", 12, 0.02, {}, false, false, {}, D::keepPolling},
        {"faster once a step was accepted", 9, 0.035, 100, false, false, 0.07, D::commitLiveStitchedPreview},
        {"forced with a live frame skips the spacing",
         50,
         0.0,
         {},
         true,
         false,
         0.01,
         D::commitLiveStitchedPreview},
        {"forced without a stream keeps the spacing", 50, 0.0, {}, false, false, 0.01, D::keepPolling},
        {"a running refresh waits", 50, 0.0, {}, true, true, 0.5, D::keepPolling},
        {"a running refresh then quiet ends", 50, 0.3, {}, true, true, 0.5, D::end},
        {"quiet with pending commits the latest", 5, 0.3, {}, false, false, 1.0, D::commitLatestVisibleFrame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracker t;
        // Set directly instead of through handle, so a case can combine distance and timing
        // freely.
        t.pendingScrollDistancePoints = c.pending;
        t.lastScrollEventTime = 10.0 - c.sinceScroll;
        t.lastAcceptedDeltaPixels = c.lastStep;
        ScrollingCaptureRefreshInputs in;
        in.now = 10.0;
        in.hasUncommittedStreamFrame = c.streamFrame;
        in.isRefreshing = c.refreshing;
        if (c.sinceRefresh)
            in.lastRefreshTime = 10.0 - *c.sinceRefresh;
        // At scale 1 pixels equal points, so a last step of 100 keeps the forced threshold at 42
        // and the 9 pending points commit by settling, not by force.
        in.captureScaleFactor = 1;
        EXPECT_EQ(scrollingCaptureRefreshPass(t, in), c.decision);
    }
}
} // namespace
