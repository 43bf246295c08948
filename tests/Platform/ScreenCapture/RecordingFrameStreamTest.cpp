#include "Platform/ScreenCapture/RecordingFrameStream.h"
#include "support/FakeScreenCaptureBackend.h"
#include "support/WaitUntil.h"

#include <QThread>
#include <gtest/gtest.h>
#include <mutex>

// A paused recording's deadlines are none of the movie's: none is grabbed, and the account
// (delivered, idle, lost) covers the recorded time alone.
TEST(RecordingFrameStream, APausesDeadlinesAreNeitherGrabbedNorCounted) {
    FakeScreenCaptureBackend backend;
    ContentFilter filter;
    filter.display = backend.displays().front();
    StreamConfiguration configuration;
    configuration.sourceRect = QRectF(0, 0, 64, 48);
    RecordingFrameStream stream(backend, filter, configuration, 60);
    std::mutex mutex;
    std::vector<int64_t> times;
    stream.onFrame = [&](const RecordingStreamFrame& frame) {
        std::lock_guard lock(mutex);
        times.push_back(frame.timeMicros);
        return true;
    };
    const auto framesSince = [&](int64_t t) {
        std::lock_guard lock(mutex);
        return std::count_if(times.begin(), times.end(), [&](int64_t at) { return at >= t; });
    };
    const int64_t began = RecordingFrameStream::nowMicros();
    stream.start();
    ASSERT_TRUE(waitUntil([&] { return framesSince(began) >= 5; }));
    const int64_t pausedAt = RecordingFrameStream::nowMicros();
    stream.pause(pausedAt);
    QThread::msleep(400); // the pause itself
    const int64_t resumedAt = RecordingFrameStream::nowMicros();
    stream.resume(resumedAt);
    ASSERT_TRUE(waitUntil([&] { return framesSince(resumedAt) >= 5; }));
    const int64_t end = RecordingFrameStream::nowMicros();
    stream.stop(end);

    std::lock_guard lock(mutex);
    for (int64_t t : times)
        EXPECT_FALSE(t >= pausedAt && t < resumedAt) << (t - pausedAt) << " µs into the pause";
    // Every deadline from the start to the end but the paused ones, and no more.
    const int64_t counted = int64_t(times.size()) + stream.idleDeadlines() + stream.skippedDeadlines();
    const int64_t recorded = (end - began) - (resumedAt - pausedAt);
    EXPECT_LE(counted, recorded * 60 / 1'000'000 + 2);
    EXPECT_GE(int64_t(times.size()), 10);
}
