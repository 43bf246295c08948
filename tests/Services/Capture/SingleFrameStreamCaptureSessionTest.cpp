/*
 * Drives a capture session that turns a stream of samples into one result: the first complete
 * screen frame, or the error that ends the stream. Samples and stops are first fed in by hand,
 * with a recorder attached as the waiting request. The last test runs the whole path over a fake
 * backend.
 */
#include "Services/Capture/SingleFrameStreamCaptureSession.h"
#include "support/FakeScreenCaptureBackend.h"

#include <QCoroTask>
#include <gtest/gtest.h>

namespace {

using Session = SingleFrameStreamCaptureSession;

// Small, but large enough to contain the pixel (2, 2) that is read back to tell which frame won.
QImage filled(QColor colour) {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A session whose waiting request records what it is resumed with, and whose timeout counts its
// cancellations.
struct Waiting {
    // The callbacks capture this, so a Waiting has to stay where it was built and must not be
    // copied or moved.
    Session session;
    std::vector<Session::Result> results;
    int cancelled = 0;
    Waiting() {
        session.attach([this](Session::Result r) { results.push_back(std::move(r)); }, nullptr,
                       [this] { ++cancelled; });
    }
};

} // namespace

// Whatever comes first decides, once; skipped samples leave the session waiting.
TEST(SingleFrameStreamCaptureSession, TheFirstCompleteScreenFrameDecidesOnce) {
    using T = Session::SampleType;
    Waiting w;
    w.session.streamDidOutput(filled(Qt::red), T::audio);
    w.session.streamDidOutput(QImage(), T::screen);           // no image buffer
    w.session.streamDidOutput(filled(Qt::red), T::screen, 1); // idle
    w.session.streamDidOutput(filled(Qt::red), T::screen, 2); // blank
    EXPECT_FALSE(w.session.isFinished());
    EXPECT_TRUE(w.results.empty());

    // Green is the first sample that counts. The blue frame, the stop and the cancellation after
    // it all find the session finished, so they neither replace the result nor cancel the timeout
    // again.
    w.session.streamDidOutput(filled(Qt::green), T::screen, Session::completeFrameStatus);
    w.session.streamDidOutput(filled(Qt::blue), T::screen);
    w.session.streamDidStop(CaptureError::captureFailed("stream stopped"));
    w.session.finish(std::unexpected(CaptureError::cancelled()));
    ASSERT_EQ(w.results.size(), 1u);
    ASSERT_TRUE(w.results.front());
    EXPECT_EQ(w.results.front()->pixelColor(2, 2), QColor(Qt::green));
    EXPECT_EQ(w.cancelled, 1);
    EXPECT_TRUE(w.session.isFinished());
}

TEST(SingleFrameStreamCaptureSession, AStreamErrorFinishesWithThatError) {
    Waiting w;
    w.session.streamDidStop(CaptureError::captureFailed("display gone"));
    ASSERT_EQ(w.results.size(), 1u);
    ASSERT_FALSE(w.results.front());
    EXPECT_EQ(w.results.front().error().payload(), "display gone");
    // A good frame that arrives after the error is dropped: the failure stands.
    w.session.streamDidOutput(filled(Qt::red), Session::SampleType::screen);
    EXPECT_EQ(w.results.size(), 1u);
}

TEST(SingleFrameStreamCaptureSession, FinishWithNothingAttachedOnlyMarksItFinished) {
    Session session;
    // With no request attached there is nobody to resume, and finishing must cope with that.
    session.finish(filled(Qt::red));
    EXPECT_TRUE(session.isFinished());
}

// Over a frame source: the frame it grabs, or the error of a stream that cannot grab.
TEST(SingleFrameStreamCaptureSession, CaptureFrameTakesOneFrameOrTheStreamsError) {
    FakeScreenCaptureBackend backend;
    ContentFilter filter;
    filter.display = backend.displays().front();
    StreamConfiguration configuration;
    configuration.sourceRect = QRectF(10, 10, 120, 80);
    // waitFor runs an event loop until the task is done, so the test can stay an ordinary
    // function.
    auto frame = QCoro::waitFor(
        Session::captureFrame(backend, filter, configuration, std::chrono::milliseconds(5000)));
    ASSERT_TRUE(frame) << frame.error().payload().toStdString();
    // The frame has the size of the source rectangle, not of the display.
    EXPECT_EQ(frame->size(), QSize(120, 80));

    // The same filter and configuration are used again, so the failing display is the only
    // difference from the successful capture.
    backend.setFailingDisplays({filter.display.displayID});
    auto failed = QCoro::waitFor(
        Session::captureFrame(backend, filter, configuration, std::chrono::milliseconds(5000)));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().payload(), "The display stopped answering");
}
