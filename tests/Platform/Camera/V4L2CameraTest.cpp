// What the V4L2 class makes of a node's answers (capabilities and formats recorded from real
// devices), the YUYV converter, and the hand-over of pictures to the main thread.
#include "Platform/Camera/CameraSystem.h"
#include "Platform/Camera/V4L2/V4L2CameraSystem.h"
#include "Platform/Camera/V4L2/V4L2Formats.h"
#include "Platform/Camera/V4L2/YuyvConverter.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Builds the answer a node would give to a capability query. The text fields have a fixed size:
// strncpy pads a shorter text with zeros and writes no terminator when the text fills the field.
v4l2_capability capability(const char* driver, const char* card, const char* bus, std::uint32_t caps,
                           std::uint32_t deviceCaps) {
    v4l2_capability c{};
    std::strncpy(reinterpret_cast<char*>(c.driver), driver, sizeof c.driver);
    std::strncpy(reinterpret_cast<char*>(c.card), card, sizeof c.card);
    std::strncpy(reinterpret_cast<char*>(c.bus_info), bus, sizeof c.bus_info);
    c.capabilities = caps;
    c.device_caps = deviceCaps;
    return c;
}

} // namespace

// Goes through recorded answers. The two UVC nodes report the same device-wide capabilities and
// differ just in their per-node ones, so the per-node value has to decide; the device-wide value
// counts when a driver gives no per-node one.
TEST(V4L2Formats, OnlyStreamingCaptureNodesAreCamerasNamedByTheirCard) {
    struct Case {
        const char* what;
        v4l2_capability cap;
        bool camera;
    };
    const Case cases[] = {
        // A laptop's UVC webcam: its capture node and its metadata node.
        {"uvc capture",
         capability("uvcvideo", "Integrated Camera: Integrated C", "usb-0000:00:14.0-8", 0x84a00001,
                    0x04200001),
         true},
        {"uvc metadata",
         capability("uvcvideo", "Integrated Camera: Integrated C", "usb-0000:00:14.0-8", 0x84a00001,
                    0x04a00000),
         false},
        // An old driver without per-node capabilities: the device's own.
        {"no device caps",
         capability("gspca_zc3xx", "USB Camera (046d:08d7)", "usb-0000:00:1d.0-1", 0x05000001, 0), true},
        {"capture without streaming",
         capability("bttv", "BT878", "PCI:0000:05:00.0", 0x85000001, 0x05000001 & ~V4L2_CAP_STREAMING),
         false},
        {"memory-to-memory codec",
         capability("hantro-vpu", "rockchip,rk3399-vpu-enc", "platform:hantro", 0x84204000, 0x04204000),
         false},
        {"loopback output",
         capability("v4l2 loopback", "Dummy video device (0x0000)", "platform:v4l2loopback-000", 0x85208002,
                    0x05208002),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(V4L2Formats::isVideoCapture(c.cap), c.camera) << c.what;
    const v4l2_capability uvc = cases[0].cap;
    EXPECT_EQ(V4L2Formats::cardName(uvc), "Integrated Camera: Integrated C");
    // The fallback identifier joins bus and card with a colon, so two cameras of the same model on
    // different ports stay distinct.
    EXPECT_EQ(V4L2Formats::fallbackID(uvc), "usb-0000:00:14.0-8:Integrated Camera: Integrated C");
    // A card name that fills its field has no terminating zero.
    v4l2_capability full = uvc;
    // bus_info follows card in the structure, so a read that looks for a terminator instead of
    // stopping at the field's size would append the bus text to the name.
    std::memset(full.card, 'A', sizeof full.card);
    EXPECT_EQ(V4L2Formats::cardName(full), QString(int(sizeof full.card), u'A'));
}

// Shows the order of the criteria: a rate of about 30 comes first, then closeness to 1280×720,
// then YUYV over MJPEG. The webcam's YUYV at 720p loses for its 10 frames, and its 1080p MJPEG
// loses for its size. When nothing is fast, size outweighs rate: 1280×800 at 10 beats 320×240 at
// 15. Without a readable format there is no choice.
TEST(V4L2Formats, ChoosesThirtyFramesASecondNearest720pYuyvOnATie) {
    using O = V4L2Formats::FrameOption;
    constexpr auto yuyv = V4L2_PIX_FMT_YUYV;
    constexpr auto mjpeg = V4L2_PIX_FMT_MJPEG;
    constexpr auto h264 = V4L2_PIX_FMT_H264;
    struct Case {
        const char* what;
        std::vector<O> options;
        std::optional<O> chosen;
    };
    const Case cases[] = {
        // A typical USB 2 webcam: YUYV is slow at 720p, MJPEG is not.
        {"uvc webcam",
         {{yuyv, {640, 480}, 30},
          {yuyv, {1280, 720}, 10},
          {mjpeg, {640, 480}, 30},
          {mjpeg, {1280, 720}, 30},
          {mjpeg, {1920, 1080}, 30}},
         O{mjpeg, {1280, 720}, 30}},
        {"same size and rate", {{mjpeg, {1280, 720}, 30}, {yuyv, {1280, 720}, 30}}, O{yuyv, {1280, 720}, 30}},
        {"nothing fast: the nearest size",
         {{yuyv, {320, 240}, 15}, {yuyv, {1280, 800}, 10}},
         O{yuyv, {1280, 800}, 10}},
        {"29.97 counts as 30",
         {{yuyv, {1280, 720}, 29.97}, {yuyv, {640, 360}, 60}},
         O{yuyv, {1280, 720}, 29.97}},
        {"only formats we cannot read", {{h264, {1280, 720}, 30}}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    // Equality covers the empty optional too, so the cases without a usable format need no branch
    // of their own.
    for (const Case& c : cases)
        EXPECT_EQ(V4L2Formats::chooseFrameOption(c.options), c.chosen) << c.what;
}

// Each group of four bytes is Y, U, Y, V: two neighbouring pixels have their own brightness and
// share one colour.
TEST(YuyvConverter, StudioRangeToRgbAtFullAndHalfSize) {
    // Four pixels a row, two rows: black and white, then a red-ish pair (BT.601 red is Y 81 U 90 V 240).
    const unsigned char rows[] = {16,  128, 235, 128, 81, 90,  81, 240, //
                                  235, 128, 16,  128, 41, 240, 41, 110};
    // The last argument is the length of a line in bytes: 4 pixels at 2 bytes make 8, and two
    // lines use all 16 bytes of the buffer.
    const QImage full = YuyvConverter::toImage(rows, sizeof rows, 4, 2, 8);
    ASSERT_EQ(full.size(), QSize(4, 2));
    // Studio range puts black at Y 16 and white at Y 235, so these two must stretch to exactly 0
    // and 255.
    EXPECT_EQ(full.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(full.pixel(1, 0), qRgb(255, 255, 255));
    // Colours are checked with a margin, since the conversion to RGB rounds.
    const QColor red = full.pixelColor(2, 0);
    EXPECT_GT(red.red(), 240);
    EXPECT_LT(red.green(), 15);
    EXPECT_LT(red.blue(), 15);
    const QColor blue = full.pixelColor(3, 1);
    EXPECT_GT(blue.blue(), 200);
    EXPECT_LT(blue.red(), 40);
    // At half size a pixel is picked from its 2×2 block, not averaged. The left block holds two
    // black and two white pixels and still gives pure black; the right one gives the red of the
    // upper row without any of the blue below.
    const QImage half = YuyvConverter::toImage(rows, sizeof rows, 4, 2, 8, 2);
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(half.pixelColor(1, 0), red);
    // A short buffer or a line shorter than the width reads nothing.
    EXPECT_TRUE(YuyvConverter::toImage(rows, sizeof rows - 1, 4, 2, 8).isNull());
    // Six bytes cannot hold four pixels, so the line length is refused although the buffer itself
    // is large enough.
    EXPECT_TRUE(YuyvConverter::toImage(rows, sizeof rows, 4, 2, 6).isNull());
}

// Follows one picture through the sink: deliver() stores it and makes wantsFrame() false,
// frameReady announces it, and take() hands it out and makes room for the next.
TEST(CameraFrameSink, TheNewestPictureWaitsAndTheStreamSkipsFramesUntilItIsTaken) {
    CameraFrameSink sink;
    int ready = 0;
    QObject::connect(&sink, &CameraFrameSink::frameReady, [&] { ++ready; });
    EXPECT_TRUE(sink.wantsFrame());
    QImage a(2, 2, QImage::Format_RGB32);
    a.fill(Qt::red);
    sink.deliver(a);
    EXPECT_FALSE(sink.wantsFrame());
    // Running the event loop before counting lets a notification that was queued for this thread
    // arrive.
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(sink.take().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_TRUE(sink.wantsFrame());
    // Taking empties the sink, so a second take without a new delivery gives a null image rather
    // than the old picture again.
    EXPECT_TRUE(sink.take().isNull()); // taken once
}

TEST(V4L2CameraSystem, NodesThatAreNotCamerasAreNotListedAndNoNodeIsNoRefusal) {
    TempHome home;
    QDir root(home.path());
    // The temporary directory serves as the root under which nodes are looked for, which keeps
    // cameras of the machine running the test out of the result.
    V4L2CameraSystem none(root.path());
    EXPECT_TRUE(none.devices().empty());
    // Finding no camera must not look like being denied access to one.
    EXPECT_EQ(none.authorization(), CameraAuthorization::authorized);
    // A plain file where a node would be answers no capability query.
    ASSERT_TRUE(root.mkpath("dev"));
    QFile fake(root.filePath("dev/video0"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.close();
    EXPECT_TRUE(none.devices().empty());
    // open() tells two failures apart: a path that exists but does not behave as a camera gives
    // `failed`, and a path with nothing there gives `notFound`.
    const auto opened = none.open({"x", "X", root.filePath("dev/video0")});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, CameraError::Kind::failed);
    const auto missing = none.open({"x", "X", root.filePath("dev/video7")});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, CameraError::Kind::notFound);
}

TEST(V4L2CameraSystem, WatchesForHotPlugOnlyWhileSomethingListens) {
    TempHome home;
    V4L2CameraSystem cameras(home.path());
    // Lets the event loop turn before asking, so that a start or stop of the watch that was put
    // off until then has taken effect.
    const auto watching = [&] {
        QCoreApplication::processEvents();
        return cameras.isWatchingHotPlug();
    };
    EXPECT_FALSE(watching());
    QObject listener;
    QObject::connect(&cameras, &CameraSystem::deviceDisconnected, &listener, [](const QString&) {});
    const QMetaObject::Connection connected =
        QObject::connect(&cameras, &CameraSystem::deviceConnected, &listener, [](const CameraDevice&) {});
    EXPECT_TRUE(watching());
    QObject::disconnect(connected);
    EXPECT_TRUE(watching()); // one notification is still listened to
    // The null slot removes every connection from this signal to `listener`, which was the last
    // one left.
    QObject::disconnect(&cameras, &CameraSystem::deviceDisconnected, &listener, nullptr);
    EXPECT_FALSE(watching());
    {
        // The listener's destructor does the disconnecting here; nothing calls disconnect() for
        // it.
        QObject gone;
        QObject::connect(&cameras, &CameraSystem::deviceConnected, &gone, [](const CameraDevice&) {});
        EXPECT_TRUE(watching());
    }
    EXPECT_FALSE(watching()); // a listener destroyed takes its connection along
}
