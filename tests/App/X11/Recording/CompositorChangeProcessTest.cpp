// A compositing manager that stops or starts while the region is chosen or recorded: the screen
// around the rectangle and our controls goes on showing what lies beneath (dimmed under a
// compositor), never black.
#include "RecordingProcessSupport.h"

#include "support/TestWallpaper.h"

#include <QRegion>

namespace {

constexpr QRect recordedArea(300, 200, 400, 300);
const QColor backdropGrey(200, 200, 200);

// Started under xcompmgr, which then stops; or bare, and xcompmgr then starts.
class CompositorChangeProcess : public ::testing::TestWithParam<bool> {
protected:
    ChangingCompositor compositor;
    // A wallpaper, as desktops set one: the server paints it again at once wherever it is
    // uncovered, and a compositor paints it too.
    TestWallpaper wallpaper{backdropGrey};
    RecordingInstance instance{{{QStringLiteral("recording.captureAudio"), false}}};

    void SetUp() override {
        ASSERT_TRUE(wallpaper.isSet());
        ASSERT_TRUE(compositor.begin(GetParam())) << "xcompmgr did not start";
    }
    void changeCompositor() { ASSERT_TRUE(compositor.change()) << "xcompmgr did not start"; }

    // Until the whole screen shows the backdrop, dimmed by half under a compositor, but for the
    // rectangle grown by `margin` (its frame line; its handles and size badge while it is chosen)
    // and the panel or bar. What it showed last otherwise, saved beside the failure.
    ::testing::AssertionResult showsBackdropAround(int margin, const char* when) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QImage backdrop(screen.size(), QImage::Format_RGB32);
        backdrop.fill(backdropGrey);
        const bool composited = compositor.isRunning();
        QImage seen;
        QRegion counted;
        const bool shown = waitServing(
            instance.app,
            [&] {
                counted = QRegion(screen) - recordedArea.adjusted(-margin, -margin, margin, margin) -
                          instance.controls();
                seen = rootGrab(screen);
                return pixelsOtherThan(seen, backdrop, counted, composited) == 0;
            },
            5000);
        if (shown)
            return ::testing::AssertionSuccess();
        const QString path =
            QDir::temp().filePath(QStringLiteral("recording-%1.png").arg(QLatin1String(when)));
        seen.save(path);
        return ::testing::AssertionFailure()
               << when << ": " << pixelsOtherThan(seen, backdrop, counted, composited)
               << " pixels around the rectangle are not the backdrop's (" << path.toStdString() << ")";
    }
};

} // namespace

TEST_P(CompositorChangeProcess, TheScreenAroundARecordingShowsTheBackdropWhenTheCompositorChanges) {
    ASSERT_TRUE(instance.startRecordingArea(recordedArea.topLeft(), recordedArea.bottomRight()));
    ASSERT_FALSE(instance.settledControls().isEmpty()) << instance.log().toStdString();
    ASSERT_TRUE(showsBackdropAround(4, compositor.isRunning() ? "recording-composited" : "recording-bare"));
    ASSERT_NO_FATAL_FAILURE(changeCompositor());
    EXPECT_TRUE(showsBackdropAround(4, compositor.isRunning() ? "recording-compositor-started"
                                                              : "recording-compositor-stopped"));
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    EXPECT_EQ(instance.movies().size(), 1);
}

// While the rectangle is still chosen the monitor beneath shows as it is, taken again without the
// overlay once the compositor has gone.
TEST_P(CompositorChangeProcess, TheScreenAroundTheChosenRegionShowsTheBackdropWhenTheCompositorChanges) {
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), recordedArea.topLeft(),
                                    recordedArea.bottomRight()))
        << instance.log().toStdString();
    ASSERT_FALSE(instance.settledControls().isEmpty()) << instance.log().toStdString();
    ASSERT_TRUE(showsBackdropAround(40, compositor.isRunning() ? "choosing-composited" : "choosing-bare"));
    ASSERT_NO_FATAL_FAILURE(changeCompositor());
    EXPECT_TRUE(showsBackdropAround(40, compositor.isRunning() ? "choosing-compositor-started"
                                                               : "choosing-compositor-stopped"));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(instance.waitForLog(QStringLiteral("Recording cleanup {"))) << instance.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(, CompositorChangeProcess, ::testing::Values(false, true), [](const auto& test) {
    return test.param ? "compositorStops" : "compositorStarts";
});
