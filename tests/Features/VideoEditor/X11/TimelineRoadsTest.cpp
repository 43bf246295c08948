#include "VideoEditorProcess.h"

#include "App/X11/AccessibleControls.h"

#include "support/ImagePsnr.h"
#include "support/TestSink.h"

#include <QThread>
#include <cstdio>

namespace {

// A picture that moves (a test pattern) with a 440 Hz tone, `seconds` long.
bool makeToneMovie(const QString& path, int seconds) {
    const QString d = QString::number(seconds);
    return makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1280x720:r=30:d=" + d, "-f",
                           "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=" + d, "-c:v",
                           "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path},
                          60000, QProcess::SeparateChannels)
        .ok;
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

// Red, with a black and white checker over its centre quarter (half its width and height).
bool makeCheckerMovie(const QString& path) {
    return makeWithFfmpeg({"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=1280x720:r=30:d=6", "-f",
                           "lavfi", "-i",
                           "color=c=black:s=640x360:r=30:d=6,format=yuv420p,"
                           "geq=lum='if(mod(floor(X/40)+floor(Y/40),2),235,16)':cb=128:cr=128",
                           "-filter_complex", "[0][1]overlay=320:180,format=yuv420p", "-c:v", "libx264",
                           "-pix_fmt", "yuv420p", path},
                          60000, QProcess::SeparateChannels)
        .ok;
}

bool isRed(QColor c) {
    return c.red() > 180 && c.green() < 90 && c.blue() < 90;
}

// The bounding box of the red pixels of `area` (screen coordinates): where the red movie shows.
QRect redBox(const QRect& area) {
    const QImage shot = grab(area);
    QRect box;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            if (isRed(shot.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box.translated(area.topLeft());
}

// How many of a grid of points over `area` (inset by a tenth) are red.
int redPoints(const QRect& area) {
    const QImage shot = grab(area);
    int red = 0;
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j)
            red += isRed(shot.pixelColor(shot.width() * i / 10, shot.height() * j / 10));
    return red;
}

// Steps the playhead of a 6 s movie to 3 s and drags the end handle to the middle of the timeline,
// next to it, where it snaps: true once the kept length reads 3 s.
bool trimToThirdSecond(qint64 pid) {
    const auto shown = [&](const QString& text, const QString& what) {
        return accessibleOnScreen(pid, text, what).has_value();
    };
    for (const char* second : {"00:01", "00:02", "00:03"}) {
        if (!pressButton(pid, QStringLiteral("Step Forward")) ||
            !waitUntil([&] { return shown(QString::fromLatin1(second), QStringLiteral("Current Time")); })) {
            std::fprintf(stderr, "the step to %s did not show\n", second);
            return false;
        }
    }
    QList<QRect> handle, timeline;
    waitUntil([&] {
        handle = accessibleExtents(pid, QStringLiteral("Trim End"));
        timeline = accessibleExtents(pid, QStringLiteral("Timeline"));
        return !handle.isEmpty() && !timeline.isEmpty();
    });
    if (handle.isEmpty() || timeline.isEmpty()) {
        std::fprintf(stderr, "the trim handles are not on the screen\n");
        return false;
    }
    const int y = handle.first().center().y();
    const QPoint end(handle.first().center().x(), y), middle(timeline.first().center().x() + 4, y);
    xdotool({"mousemove", QString::number(end.x()), QString::number(y), "mousedown", "1", "mousemove",
             QString::number(end.x() - 30), QString::number(y), "mousemove", QString::number(middle.x() + 40),
             QString::number(y), "mousemove", QString::number(middle.x()), QString::number(y), "mouseup",
             "1"});
    if (!waitUntil([&] { return shown(QStringLiteral("00:03"), QStringLiteral("Trimmed Length")); })) {
        std::fprintf(stderr, "the kept length is not 3 s after the drag from (%d, %d) to (%d, %d)\n", end.x(),
                     y, middle.x(), y);
        return false;
    }
    return true;
}

// The first frame of `movie` as a picture file.
bool runFfmpegFrame(const QString& movie, const QString& png) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-i", movie, "-frames:v", "1", png});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}

// The length of the movie's picture track in seconds; 0 when it cannot be read.
double pictureSeconds(const QString& movie) {
    return ffprobeOutput(
               {"-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0", movie})
        .toDouble();
}

int pictureFrames(const QString& movie) {
    return ffprobeOutput({"-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames",
                          "-of", "csv=p=0", movie})
        .toInt();
}

// The editor roads of the timeline and the transport row, each from one movie in one editor window.
class TimelineRoads : public VideoEditorProcess {
protected:
    // Starts the application with `movie` in one focused editor window: its id, or empty.
    QString openFocused(const QString& movie) {
        if (!start() || !send(home, movie) || !awaitEditors(1))
            return {};
        const QString editor = seen.first();
        return activateAndAwaitFocus(editor) ? editor : QString();
    }
};

} // namespace

// Space plays the movie with its sound and pauses it; the step buttons move the time by a second.
TEST_P(TimelineRoads, SpacePlaysWithSoundAndPausesAndTheStepButtonsMoveTheTime) {
    TestSink sink;
    ASSERT_FALSE(sink.name().isEmpty()) << "no sound server for the test";
    writeDefaults();
    const QString movie = home.filePath(QStringLiteral("tone.mp4"));
    // Long enough that no look at the tree under load outlasts it: at its end the preview returns to
    // the start, and the time shows 00:00 again.
    ASSERT_TRUE(makeToneMovie(movie, 20));
    const QString editor = openFocused(movie);
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    const qint64 pid = app.processId();
    const auto shown = [&](const QString& text, const QString& label) {
        return accessibleOnScreen(pid, text, label).has_value();
    };
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("00:20"), QStringLiteral("Duration")); }, 20000))
        << "the transport row shows the movie's length\n"
        << logText(home).toStdString();
    const auto play = accessibleOnScreen(pid, QStringLiteral("Play"), QString());
    ASSERT_TRUE(play) << "the play button is on the screen";
    const QRect preview = previewArea(geometryOf(editor), *play);

    MonitorRecording monitor(sink.name());
    ASSERT_TRUE(monitor.start());
    // Space, and the preview moving.
    const auto playsOn = [&] {
        key(QStringLiteral("space"));
        return waitUntil(
            [&] {
                const QImage before = grab(preview);
                QThread::msleep(120);
                return grab(preview) != before;
            },
            10000);
    };
    const auto time = [](int seconds) {
        return QStringLiteral("00:%1").arg(seconds, 2, 10, QLatin1Char('0'));
    };
    // Space again, and the second the preview stopped at, as it shows.
    const auto pausedAt = [&] {
        key(QStringLiteral("space"));
        EXPECT_TRUE(waitForStillScreen(preview)) << "Space pauses the preview";
        int shownAt = -1;
        accessibleOnScreenWhere(
            pid,
            [&](const QString& shownTime) {
                for (int s = 0; s <= 20; ++s)
                    if (shownTime == time(s))
                        shownAt = s;
                return shownAt >= 0;
            },
            QStringLiteral("Current Time"));
        return shownAt;
    };
    EXPECT_TRUE(playsOn()) << "the preview plays\n" << logText(home).toStdString();
    // The time is read once paused: a look at the tree while it plays can outlast the movie, whose
    // end shows 00:00 again. While it still shows 00:00 a person plays on.
    int at = pausedAt();
    for (int more = 0; at == 0 && more < 10; ++more) {
        ASSERT_TRUE(playsOn()) << "the preview plays on";
        at = pausedAt();
    }
    const std::vector<float> heard = monitor.stop();
    const double tone = toneLevel(heard, 440), other = toneLevel(heard, 1000);
    EXPECT_GT(tone, 0.005) << "the tone is heard on the sink (440 Hz " << tone << ", 1000 Hz " << other
                           << ")";
    EXPECT_GT(tone, 4 * other);

    // Where it stopped, and a second on and back with the step buttons.
    ASSERT_GE(at, 1) << "paused somewhere after a second";
    ASSERT_LT(at, 19);
    ASSERT_TRUE(pressButton(pid, QStringLiteral("Step Forward")));
    EXPECT_TRUE(waitUntil([&] { return shown(time(at + 1), QStringLiteral("Current Time")); }))
        << "one second on";
    // One press at a time: the button's press animation swallows a second one that comes during it.
    for (int back : {at, at - 1}) {
        ASSERT_TRUE(pressButton(pid, QStringLiteral("Step Back")));
        EXPECT_TRUE(waitUntil([&] { return shown(time(back), QStringLiteral("Current Time")); }))
            << "a second back, to " << back;
    }
    EXPECT_TRUE(waitForStillScreen(preview)) << "stepping does not start playing";
}

// Z adds a zoom at the playhead; in its middle the player shows only the centre it zooms into,
// and once it has ended the whole picture is back.
TEST_P(TimelineRoads, AZoomAddedWithZShowsOnlyItsCentreUntilItEnds) {
    writeDefaults();
    const QString movie = home.filePath(QStringLiteral("checker.mp4"));
    ASSERT_TRUE(makeCheckerMovie(movie));
    const QString editor = openFocused(movie);
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    const qint64 pid = app.processId();
    const auto shown = [&](const QString& text) {
        return accessibleOnScreen(pid, text, QStringLiteral("Current Time")).has_value();
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            return accessibleOnScreen(pid, QStringLiteral("00:06"), QStringLiteral("Duration")).has_value();
        },
        20000))
        << logText(home).toStdString();
    const auto play = accessibleOnScreen(pid, QStringLiteral("Play"), QString());
    ASSERT_TRUE(play);
    const QRect window = geometryOf(editor);
    const QRect section(window.x(), window.y() + 30, window.width(), play->y() - window.y() - 40);
    QRect video;
    ASSERT_TRUE(waitUntil(
        [&] {
            video = redBox(section);
            return video.width() > 200 && video.height() > 100;
        },
        15000))
        << "the red movie shows in the player";
    ASSERT_GT(redPoints(video), 40) << "the outer red shows around the checker";

    key(QStringLiteral("z"));
    const auto stepTo = [&](const char* second) {
        return pressButton(pid, QStringLiteral("Step Forward")) &&
               waitUntil([&] { return shown(QString::fromLatin1(second)); });
    };
    // In the middle of the zoom, fully zoomed in.
    ASSERT_TRUE(stepTo("00:01"));
    EXPECT_TRUE(waitUntil([&] { return redPoints(video) == 0; }, 5000))
        << "only the checker shows while zoomed";

    // Past the zoom's end (it lasts 2 s): the outer colour is back.
    for (const char* second : {"00:02", "00:03"})
        ASSERT_TRUE(stepTo(second)) << second;
    EXPECT_TRUE(waitUntil([&] { return redPoints(video) > 40; }, 5000)) << "the whole picture after the zoom";
}

// The end handle dragged to the middle of a 6 s movie's timeline, next to the playhead at 3 s, snaps
// to it: the kept length is 3 s, and the playhead stays.
TEST_P(TimelineRoads, TheEndHandleDraggedToThePlayheadKeepsTheFirstHalf) {
    writeDefaults();
    const QString movie = home.filePath(QStringLiteral("six.mp4"));
    ASSERT_TRUE(makeMovie(movie, {1280, 720}, QStringLiteral("0x3060c0"), 6));
    ASSERT_FALSE(openFocused(movie).isEmpty()) << logText(home).toStdString();
    const qint64 pid = app.processId();
    ASSERT_TRUE(waitUntil(
        [&] {
            return accessibleOnScreen(pid, QStringLiteral("00:06"), QStringLiteral("Duration")).has_value();
        },
        20000))
        << logText(home).toStdString();
    ASSERT_TRUE(trimToThirdSecond(pid)) << logText(home).toStdString();
    EXPECT_TRUE(accessibleOnScreen(pid, QStringLiteral("00:03"), QStringLiteral("Current Time")))
        << "the playhead stays";
}

// The end handle dragged to the playhead at the middle of a 6 s movie, Ctrl+S, Replace Original:
// the movie now lasts 3 s with exactly 90 frames, and its first frame is the source's first.
TEST_P(TimelineRoads, ATrimmedMovieReplacesItsOriginalFrameExactly) {
    writeDefaults();
    const QString movie = home.filePath(QStringLiteral("pattern.mp4"));
    ASSERT_TRUE(makeToneMovie(movie, 6));
    const QString firstBefore = home.filePath(QStringLiteral("first-before.png"));
    ASSERT_TRUE(runFfmpegFrame(movie, firstBefore));
    const QString editor = openFocused(movie);
    ASSERT_FALSE(editor.isEmpty()) << logText(home).toStdString();
    const qint64 pid = app.processId();
    ASSERT_TRUE(trimToThirdSecond(pid)) << logText(home).toStdString();
    ASSERT_TRUE(activateAndAwaitFocus(editor));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitUntil([&] { return pressButton(pid, QStringLiteral("Replace Original")); }, 10000))
        << "the save question offers to replace the original\n"
        << logText(home).toStdString();
    ASSERT_TRUE(waitUntil([&] { return pictureSeconds(movie) > 2.9 && pictureSeconds(movie) < 3.1; }, 60000))
        << "the movie is replaced by its first half\n"
        << logText(home).toStdString();
    EXPECT_EQ(pictureFrames(movie), 90);
    EXPECT_NEAR(pictureSeconds(movie) * 30, 90, 0.5);
    const QString firstAfter = home.filePath(QStringLiteral("first-after.png"));
    ASSERT_TRUE(runFfmpegFrame(movie, firstAfter));
    EXPECT_GE(imagePsnr(QImage(firstBefore), QImage(firstAfter)), 35) << "the first frame is the source's";
}

INSTANTIATE_TEST_SUITE_P(Compositing, TimelineRoads, ::testing::Bool(), [](const auto& test) {
    return test.param ? "withCompositor" : "withoutCompositor";
});
