#include "Features/Capture/UnattendedCaptureQueue.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QCoroTimer>
#include <gtest/gtest.h>

// A burst of fifty requests of the three routes mixed: one capture at a time whatever its route, the
// queue's few after it in the order asked, the rest dropped with one log line, and the memory
// released once, after the last capture.
TEST(UnattendedCaptureQueue, RunsOneAtATimeQueuesAFewAndDropsTheRest) {
    RecordingLogger logger;
    int finished = 0, inFlight = 0, mostInFlight = 0, releases = 0;
    QStringList started;
    UnattendedCaptureQueue queue([&] { ++releases; });
    const auto capture = [&](QString route) {
        return [&, route]() -> QCoro::Task<void> {
            started << route;
            mostInFlight = std::max(mostInFlight, ++inFlight);
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(20);
            co_await timer;
            --inFlight;
            ++finished;
        };
    };
    const QStringList routes{QStringLiteral("fullscreen"), QStringLiteral("repeat-area"),
                             QStringLiteral("active-window")};
    for (int i = 0; i < 50; ++i)
        queue.request(routes[i % 3], capture(routes[i % 3]));
    EXPECT_EQ(queue.waiting(), UnattendedCaptureQueue::maximumWaiting);
    ASSERT_TRUE(waitUntil([&] { return releases == 1; }, 5000));
    EXPECT_EQ(started, (QStringList{routes[0], routes[1], routes[2], routes[0]}));
    EXPECT_EQ(finished, started.size());
    EXPECT_EQ(mostInFlight, 1);
    const auto drops = logger.entries(QStringLiteral("Capture requests dropped while others are pending"));
    ASSERT_EQ(drops.size(), 1u);
    // The first request that found the queue full.
    EXPECT_EQ(drops[0].context.value_or(LogContext{}).value(QStringLiteral("route")), routes[1]);

    // The next burst is a burst of its own: it starts at once and is told again when it overflows.
    for (int i = 0; i < 10; ++i)
        queue.request(routes[0], capture(routes[0]));
    ASSERT_TRUE(waitUntil([&] { return releases == 2; }, 5000));
    EXPECT_EQ(started.size(), 2 * (1 + UnattendedCaptureQueue::maximumWaiting));
    EXPECT_EQ(logger.entries(QStringLiteral("Capture requests dropped while others are pending")).size(), 2u);
}
