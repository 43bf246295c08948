// The webcam bubble through a running instance and the V4L2 class, on a real capture device:
// the camera's picture in the bottom-right of the movie and no bubble after the stop. This
// machine's test display has no camera; the test runs where one is plugged in.
#include "Platform/Camera/V4L2/V4L2CameraSystem.h"
#include "RecordingProcessSupport.h"

namespace {

constexpr QRect cameraArea(200, 150, 640, 400);

class RecordingCameraProcess : public ::testing::TestWithParam<bool> {};

} // namespace

TEST_P(RecordingCameraProcess, ARealCameraShowsInTheBubbleOfTheMovie) {
    V4L2CameraSystem cameras;
    const std::vector<CameraDevice> devices = cameras.devices();
    if (devices.empty())
        GTEST_SKIP() << "no video capture device";
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestScreenContent::PatternWindow grey(QImage(), QColor(200, 200, 200));
    grey.setGeometry(cameraArea.adjusted(-50, -50, 50, 50));
    grey.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grey));

    RecordingInstance instance({{QStringLiteral("recording.captureCamera"), true},
                                {QStringLiteral("recording.cameraDeviceID"), devices.front().uniqueID},
                                {QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), cameraArea.topLeft(),
                                    cameraArea.bottomRight()))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    // The bubble's middle shows the camera's picture, not the grey beneath it, once its first
    // frames are in.
    const QRect bubble(cameraArea.right() + 1 - 24 - 179, cameraArea.bottom() + 1 - 24 - 100, 179, 100);
    const QRect middle = bubble.adjusted(20, 20, -20, -20);
    int grey200 = 0;
    EXPECT_TRUE(waitServing(
        instance.app,
        [&] {
            const QImage shown = rootGrab(middle);
            grey200 = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    grey200 += QColor(shown.pixel(x, y)) == QColor(200, 200, 200);
            return !shown.isNull() && grey200 < middle.width() * middle.height() / 2;
        },
        10000))
        << grey200 << " grey pixels of " << middle.width() * middle.height();
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app, [] { return visibleRecordingWindows(QStringLiteral("Recording camera")).isEmpty(); },
        5000));
    // The device is free for the next program.
    EXPECT_TRUE(cameras.open(devices.front()));
    ASSERT_EQ(instance.movies().size(), 1) << instance.log().toStdString();
}

// Where no camera is connected (as on this test display), a recording with the camera on does not
// start: the alert says the camera is unavailable, no bubble shows and the panel stays for a retry.
TEST_P(RecordingCameraProcess, WithoutACameraTheStartFailsWithUnavailable) {
    V4L2CameraSystem cameras;
    if (!cameras.devices().empty())
        GTEST_SKIP() << "a video capture device is connected";
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.captureCamera"), true},
                                {QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), cameraArea.topLeft(),
                                    cameraArea.bottomRight()))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    QStringList alert;
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] {
            return !(alert = visibleRecordingWindows(QStringLiteral("Unable to record screen"))).isEmpty();
        },
        20000))
        << instance.log().toStdString();
    const QString log = instance.log();
    EXPECT_TRUE(log.contains(QStringLiteral("Camera overlay setup failed: No camera matches the request")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Setup failed: Unavailable"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Recording started {")));
    EXPECT_TRUE(visibleRecordingWindows(QStringLiteral("Recording camera")).isEmpty());
    xdotool({"windowactivate", "--sync", alert.first()});
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitServing(
        instance.app,
        [] { return visibleRecordingWindows(QStringLiteral("Unable to record screen")).isEmpty(); }, 5000));
    // The record panel is back for another try.
    EXPECT_TRUE(waitServing(
        instance.app, [] { return !visibleRecordingWindows(QStringLiteral("Recording controls")).isEmpty(); },
        5000));
}

INSTANTIATE_TEST_SUITE_P(Compositing, RecordingCameraProcess, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "composited" : "bare"; });
