/*
 * Lists the windows of another process, captures one of them through a single-frame stream and
 * compares the result with an ordinary capture of the same screen area. The ordinary capture is
 * repeated until it settles, and serves as the reference. Both captures share one configuration,
 * so they cover the same rectangle.
 */
#include "Services/Capture/SingleFrameStreamCaptureSession.h"
#include "X11CaptureFixture.h"
#include "support/TestWindowProcess.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <gtest/gtest.h>

// One frame of another application's window, through the stream: its own pixels, whole.
TEST(SingleFrameStreamX11, TakesOneFrameOfAKnownWindow) {
    X11Fixture f;
    TestWindowProcess::Options options;
    options.windowClass = QStringLiteral("Known");
    options.title = QStringLiteral("Known window");
    options.geometry = QRect(120, 90, 320, 240);
    options.pattern = 3;
    TestWindowProcess known(options);
    ASSERT_TRUE(known.waitUntilShown());

    ContentFilter filter;
    filter.display = f.backend.displays().front();
    filter.includedWindowIDs = {known.windowID()};
    StreamConfiguration configuration;
    const auto content = f.backend.shareableContent(false);
    ASSERT_TRUE(content);
    const auto window = std::find_if(content->windows.begin(), content->windows.end(),
                                     [&](const CaptureWindow& w) { return w.windowID == known.windowID(); });
    ASSERT_NE(window, content->windows.end());
    configuration.sourceRect = QRectF(window->frame);

    // The reference: the screen where the window is, once it has painted and stays still.
    ContentFilter screen;
    screen.display = filter.display;
    QImage reference;
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage now = f.backend.captureImage(screen, configuration).value_or(QImage());
            // Two failed captures are both null images and would compare equal, so null is ruled
            // out. The first pass compares with an empty reference, so at least two captures are
            // needed.
            const bool still = !now.isNull() && now == reference;
            reference = now;
            return still;
        },
        5000));
    auto frame = QCoro::waitFor(SingleFrameStreamCaptureSession::captureFrame(
        f.backend, filter, configuration, std::chrono::seconds(10)));
    ASSERT_TRUE(frame) << frame.error().payload().toStdString();
    EXPECT_EQ(frame->size(), window->frame.size());
    // Both become RGB32 so that a different pixel format or alpha cannot count as a difference.
    // Every fourth pixel in each direction is compared.
    const QImage a = frame->convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); y += 4)
        for (int x = 0; x < a.width(); x += 4)
            differing += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_EQ(differing, 0);
}
