/*
 * Checks the pieces that carry a captured frame towards a commit: the ring that holds recent
 * frames, the test for a picture that has stopped changing, the scheduler that runs one commit at
 * a time, and the normalizer that settles the pixel size. Each is tested alone with made-up images
 * and times. Only the scheduler needs a running event loop, so its tests poll with waitUntil.
 */
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCommitFrameNormalizer.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureCommitScheduler.h"
#include "Services/Capture/ScrollingCapture/ScrollingCaptureFrameRing.h"

#include "support/WaitUntil.h"

#include <QCoroTimer>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The pixels are left uninitialised, so tests may compare only the numbers.
ScrollingCaptureFrame frame(std::int64_t n) {
    return {n, QImage(4, 4, QImage::Format_ARGB32), double(n), std::nullopt};
}

TEST(ScrollingCaptureFrameRing, KeepsTheNewestAndCommittedNumbersOnlyGrow) {
    ScrollingCaptureFrameRing ring(8);
    EXPECT_FALSE(ring.latest());
    EXPECT_FALSE(ring.latestFrame(std::nullopt));
    for (int i = 1; i <= 9; ++i)
        ring.append(frame(i));
    EXPECT_EQ(ring.frames().size(), 8u);
    EXPECT_EQ(ring.frames().front().sequenceNumber, 2);
    EXPECT_EQ(ring.latest()->sequenceNumber, 9);
    // Nothing is newer than 9. Asking for frames after 3 gives 9, the newest, and not 4, the next.
    EXPECT_FALSE(ring.latestFrame(9));
    EXPECT_EQ(ring.latestFrame(3)->sequenceNumber, 9);
    ring.markCommitted(5);
    // A lower number or none leaves the mark at 5; only reset() clears it.
    ring.markCommitted(3);
    ring.markCommitted(std::nullopt);
    EXPECT_EQ(ring.lastCommittedSequenceNumber(), 5);
    ring.reset();
    EXPECT_FALSE(ring.lastCommittedSequenceNumber());
    EXPECT_TRUE(ring.frames().empty());
}

// A mark of 0 or more adds a full-height black bar 40 pixels wide starting at that x, a large
// enough change to count as a new picture.
QImage filled(QColor colour, int mark = -1) {
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(colour);
    if (mark >= 0) {
        QPainter p(&image);
        p.fillRect(mark, 0, 40, 128, Qt::black);
    }
    return image;
}

// White is first seen at 1.0, so 1.05 is too early and 1.1 is enough. The bar at 1.2 restarts the
// wait: 1.25 is 0.05 later, 1.35 is 0.15 later.
TEST(ScrollingCaptureFrameStability, StableOnceUnchangedForATenthOfASecond) {
    ScrollingCaptureFrameStability stability;
    EXPECT_FALSE(stability.observe(filled(Qt::white), 1.0));
    EXPECT_FALSE(stability.observe(filled(Qt::white), 1.05));
    EXPECT_TRUE(stability.observe(filled(Qt::white), 1.1));
    EXPECT_FALSE(stability.observe(filled(Qt::white, 10), 1.2)); // changed
    EXPECT_FALSE(stability.observe(filled(Qt::white, 10), 1.25));
    EXPECT_TRUE(stability.observe(filled(Qt::white, 10), 1.35));
}

// A run notes its number as it starts, then stays in flight until hold is cleared. The scheduler
// comes last because its lambdas use the members above.
struct SchedulerHarness {
    std::vector<std::int64_t> ran;
    int coalesced = 0;
    bool hold = false;
    ScrollingCaptureCommitScheduler scheduler{
        [this] { ++coalesced; },
        [this](ScrollingCaptureCommitScheduler::Request r) -> QCoro::Task<void> {
            ran.push_back(r.sequenceNumber);
            while (hold) {
                auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
                co_await pause;
            }
        },
        [] { return 0.0; }};
};

TEST(ScrollingCaptureCommitScheduler, WaitingRequestsCoalesceIntoTheNewest) {
    SchedulerHarness h;
    h.hold = true;
    EXPECT_EQ(h.scheduler.schedule("a", std::nullopt).sequenceNumber, 1);
    // The first request must be running before the others arrive, or it could be the one that is
    // replaced.
    ASSERT_TRUE(waitUntil([&] { return h.ran.size() == 1; }, 2000));
    EXPECT_EQ(h.scheduler.schedule("b", 10).sequenceNumber, 2);
    EXPECT_EQ(h.scheduler.schedule("c", 20).sequenceNumber, 3);
    EXPECT_EQ(h.scheduler.schedule("d", 30).sequenceNumber, 4);
    EXPECT_EQ(h.coalesced, 2);
    h.hold = false;
    ASSERT_TRUE(waitUntil([&] { return !h.scheduler.hasPendingWork(); }, 2000));
    // While 1 runs, 2 waits, 3 replaces 2 and 4 replaces 3: two coalesced, and only 1 and 4 run.
    // Replaced requests still use up their numbers.
    EXPECT_EQ(h.ran, (std::vector<std::int64_t>{1, 4}));
}

TEST(ScrollingCaptureCommitScheduler, CancelDropsTheWaitingRequest) {
    SchedulerHarness h;
    h.hold = true;
    h.scheduler.schedule("a", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return h.ran.size() == 1; }, 2000));
    h.scheduler.schedule("b", std::nullopt);
    h.scheduler.cancel();
    // True at once, although the first run is still held in its loop.
    EXPECT_FALSE(h.scheduler.hasPendingWork());
    h.hold = false;
    QTest::qWait(50);
    EXPECT_EQ(h.ran, (std::vector<std::int64_t>{1}));
    bool idle = false;
    // The scheduler and flag are passed as parameters, not captured, because this temporary lambda
    // is gone after the statement while the coroutine may live on.
    [[maybe_unused]] auto waiting = [](ScrollingCaptureCommitScheduler& s, bool& done) -> QCoro::Task<void> {
        auto w = s.waitForIdle();
        co_await w;
        done = true;
    }(h.scheduler, idle);
    EXPECT_TRUE(idle); // an idle scheduler returns at once
}

TEST(ScrollingCaptureCommitFrameNormalizer, KeepsRefusesOrPromotesBySize) {
    const QSizeF area(400, 300);
    const QImage exact(800, 600, QImage::Format_ARGB32);
    const auto kept = ScrollingCaptureCommitFrameNormalizer::normalize(exact, area, 2, 1, std::nullopt);
    ASSERT_TRUE(kept);
    // The same pixel buffer comes back: 400 by 300 at scale 2 is already 800 by 600, so nothing is
    // copied.
    EXPECT_EQ(kept->constBits(), exact.constBits());
    // Two pixels short of 800 is refused, not stretched.
    EXPECT_FALSE(ScrollingCaptureCommitFrameNormalizer::normalize(QImage(798, 600, QImage::Format_ARGB32),
                                                                  area, 2, 1, std::nullopt));
    QImage small(400, 300, QImage::Format_ARGB32);
    small.fill(Qt::red);
    // The image fits the area at scale 1 and is enlarged to scale 2, giving 800 by 600.
    const auto promoted = ScrollingCaptureCommitFrameNormalizer::normalize(small, area, 1, 2, std::nullopt);
    ASSERT_TRUE(promoted);
    EXPECT_EQ(promoted->size(), QSize(800, 600));
    EXPECT_FALSE(ScrollingCaptureCommitFrameNormalizer::normalize(exact, QSizeF(0, 300), 2, 1, std::nullopt));
}
} // namespace
