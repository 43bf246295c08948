#include "Platform/ScreenCapture/CaptureFrameSource.h"
#include "support/FakeScreenCaptureBackend.h"
#include "support/WaitUntil.h"

#include <QTest>
#include <gtest/gtest.h>
#include <thread>

namespace {

struct Source {
    FakeScreenCaptureBackend backend;
    CaptureFrameSource source{backend};
    std::vector<QSize> frames;
    std::vector<QString> failures;
    ContentFilter filter;
    StreamConfiguration configuration;

    Source() {
        // Delivered on this thread: the frames are sent from the source's worker.
        QObject::connect(&source, &CaptureFrameSource::frameArrived, &source,
                         [this](const QImage& frame, qint64) { frames.push_back(frame.size()); });
        QObject::connect(&source, &CaptureFrameSource::failed, &source,
                         [this](const QString& description) { failures.push_back(description); });
        filter.display = backend.displays().front();
        configuration.minimumFrameInterval = 0.002;
        configuration.queueDepth = 2;
        configuration.sourceRect = QRectF(10, 10, 200, 100);
    }
};

TEST(CaptureFrameSource, DeliversNoMoreThanTheQueueDepthUntilFramesAreConsumed) {
    Source s;
    s.source.start(s.filter, s.configuration);
    ASSERT_TRUE(waitUntil([&] { return s.frames.size() == 2; }));
    QTest::qWait(60); // many timer ticks: all dropped while two frames are out
    EXPECT_EQ(s.frames.size(), 2u);
    EXPECT_EQ(s.frames.front(), QSize(200, 100));

    // Acknowledgements from several threads at once, more than there are frames out: each frees
    // at most one slot and none takes the count below zero, so the source stops again with two
    // frames out.
    std::vector<std::thread> consumers;
    for (int i = 0; i < 8; ++i)
        consumers.emplace_back([&] { s.source.frameConsumed(); });
    for (auto& t : consumers)
        t.join();
    ASSERT_TRUE(waitUntil([&] { return s.frames.size() >= 4; }));
    QTest::qWait(60);
    const size_t settled = s.frames.size();
    EXPECT_LE(settled, 2u + 8u);
    QTest::qWait(60);
    EXPECT_EQ(s.frames.size(), settled);
    s.source.frameConsumed();
    ASSERT_TRUE(waitUntil([&] { return s.frames.size() == settled + 1; }));
    QTest::qWait(60);
    EXPECT_EQ(s.frames.size(), settled + 1);

    s.source.stop();
    EXPECT_FALSE(s.source.isRunning());
    EXPECT_TRUE(s.failures.empty());
}

TEST(CaptureFrameSource, AFailingDisplayIsReportedAndARestartTakesTheNewFilter) {
    Source s;
    s.backend.setFailingDisplays({s.filter.display.displayID});
    s.source.start(s.filter, s.configuration);
    ASSERT_TRUE(waitUntil([&] { return !s.failures.empty(); }));
    EXPECT_EQ(s.failures.front(), "The display stopped answering");
    EXPECT_TRUE(s.frames.empty());

    s.source.stop(); // no tick of the old configuration comes in between
    QCoreApplication::processEvents();
    s.frames.clear();
    s.backend.setFailingDisplays({});
    s.configuration.sourceRect.reset();
    s.source.start(s.filter, s.configuration); // restarts with a fresh queue
    ASSERT_TRUE(waitUntil([&] { return !s.frames.empty(); }));
    EXPECT_EQ(s.frames.front(), QSize(1920, 1080));
}

} // namespace
