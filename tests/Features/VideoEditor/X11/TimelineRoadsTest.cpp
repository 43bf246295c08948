#include "VideoEditorProcess.h"

#include "support/TestSink.h"

#include <QThread>

namespace {

// A picture that moves (a test pattern) with a 440 Hz tone, `seconds` long.
bool makeToneMovie(const QString& path, int seconds) {
    QProcess ffmpeg;
    const QString d = QString::number(seconds);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=" + d, "-f", "lavfi",
                  "-i", "sine=frequency=440:sample_rate=48000:duration=" + d, "-c:v", "libx264", "-pix_fmt",
                  "yuv420p", "-c:a", "aac", "-shortest", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

QImage grab(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The player's area between the window's top bar and the transport row.
QRect previewArea(const QRect& window, const QRect& playButton) {
    const int top = window.y() + 60, bottom = playButton.y() - 12;
    return QRect(window.x() + window.width() / 3, top + (bottom - top) / 4, window.width() / 3,
                 (bottom - top) / 2);
}

} // namespace

// Space plays the movie with its sound and pauses it; the step buttons move the time by a second.
TEST_P(VideoEditorProcess, SpacePlaysWithSoundAndPausesAndTheStepButtonsMoveTheTime) {
    TestSink sink;
    ASSERT_FALSE(sink.name().isEmpty()) << "no sound server for the test";
    writeDefaults();
    const QString movie = home.filePath(QStringLiteral("tone.mp4"));
    ASSERT_TRUE(makeToneMovie(movie, 6));
    ASSERT_TRUE(start());
    ASSERT_TRUE(send(home, movie));
    ASSERT_TRUE(awaitEditors(1)) << logText(home).toStdString();
    const QString editor = editors().first();
    ASSERT_TRUE(activateAndAwaitFocus(editor));
    const qint64 pid = app.processId();
    const auto shown = [&](const QString& text, const QString& label) {
        return accessibleOnScreen(pid, text, label).has_value();
    };
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("00:06"), QStringLiteral("duration")); }, 20000))
        << "the transport row shows the movie's length\n"
        << logText(home).toStdString();
    const auto play = accessibleOnScreen(pid, QStringLiteral("playPause"), QString());
    ASSERT_TRUE(play) << "the play button is on the screen";
    const QRect preview = previewArea(geometryOf(editor), *play);

    MonitorRecording monitor(sink.name());
    ASSERT_TRUE(monitor.start());
    key(QStringLiteral("space"));
    const bool moving = waitUntil(
        [&] {
            const QImage before = grab(preview);
            QThread::msleep(120);
            return grab(preview) != before;
        },
        10000);
    EXPECT_TRUE(moving) << "the preview plays\n" << logText(home).toStdString();
    ASSERT_TRUE(
        waitUntil([&] { return shown(QStringLiteral("00:01"), QStringLiteral("currentTime")); }, 10000));
    key(QStringLiteral("space"));
    EXPECT_TRUE(waitForStillScreen(preview)) << "Space pauses the preview";
    const std::vector<float> heard = monitor.stop();
    const double tone = toneLevel(heard, 440), other = toneLevel(heard, 1000);
    EXPECT_GT(tone, 0.005) << "the tone is heard on the sink (440 Hz " << tone << ", 1000 Hz " << other
                           << ")";
    EXPECT_GT(tone, 4 * other);

    // Where it stopped, and a second on and back with the step buttons.
    int at = -1;
    for (int s = 0; s <= 6 && at < 0; ++s)
        if (shown(QStringLiteral("00:0%1").arg(s), QStringLiteral("currentTime")))
            at = s;
    ASSERT_GE(at, 1) << "paused somewhere after a second";
    ASSERT_LT(at, 5);
    ASSERT_TRUE(pressButton(pid, QStringLiteral("stepForward")));
    EXPECT_TRUE(waitUntil([&] {
        return shown(QStringLiteral("00:0%1").arg(at + 1), QStringLiteral("currentTime"));
    })) << "one second on";
    // One press at a time: the button's press animation swallows a second one that comes during it.
    for (int back : {at, at - 1}) {
        ASSERT_TRUE(pressButton(pid, QStringLiteral("stepBackward")));
        EXPECT_TRUE(waitUntil([&] {
            return shown(QStringLiteral("00:0%1").arg(back), QStringLiteral("currentTime"));
        })) << "a second back, to "
            << back;
    }
    EXPECT_TRUE(waitForStillScreen(preview)) << "stepping does not start playing";
}
