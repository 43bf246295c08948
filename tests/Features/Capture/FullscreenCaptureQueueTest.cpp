#include "Features/Capture/FullscreenCaptureQueue.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

// A burst of fifty requests: one capture at a time, the queue's few after it, the rest dropped with
// one log line, and the memory released once, after the last capture.
TEST(FullscreenCaptureQueue, RunsOneAtATimeQueuesAFewAndDropsTheRest) {
    RecordingLogger logger;
    int started = 0, finished = 0, inFlight = 0, mostInFlight = 0, releases = 0;
    FullscreenCaptureQueue queue(
        [&]() -> QCoro::Task<void> {
            ++started;
            mostInFlight = std::max(mostInFlight, ++inFlight);
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(20);
            co_await timer;
            --inFlight;
            ++finished;
        },
        [&] { ++releases; });
    for (int i = 0; i < 50; ++i)
        queue.request();
    EXPECT_EQ(queue.waiting(), FullscreenCaptureQueue::maximumWaiting);
    ASSERT_TRUE(waitUntil([&] { return releases == 1; }, 5000));
    EXPECT_EQ(started, 1 + FullscreenCaptureQueue::maximumWaiting);
    EXPECT_EQ(finished, started);
    EXPECT_EQ(mostInFlight, 1);
    EXPECT_EQ(
        logger.entries(QStringLiteral("Fullscreen capture requests dropped while others are pending")).size(),
        1u);

    // The next burst is a burst of its own: it starts at once and is told again when it overflows.
    for (int i = 0; i < 10; ++i)
        queue.request();
    ASSERT_TRUE(waitUntil([&] { return releases == 2; }, 5000));
    EXPECT_EQ(started, 2 * (1 + FullscreenCaptureQueue::maximumWaiting));
    EXPECT_EQ(
        logger.entries(QStringLiteral("Fullscreen capture requests dropped while others are pending")).size(),
        2u);
}
