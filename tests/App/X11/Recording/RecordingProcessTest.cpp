// The record road through a running instance on the test display: the route, a drag, Record, the
// countdown, the bar, the stop, and the movie in the save folder.
#include "RecordingProcessSupport.h"

namespace {

class RecordingProcess : public ::testing::TestWithParam<bool> {};

} // namespace

// Two monitors of different sizes, a moving pattern and a tone: the movie in the save folder has
// the selection's size (even-padded), shows the screen inside the rectangle and none of our windows.
TEST_P(RecordingProcess, RecordsTheSelectedAreaWithSoundIntoTheSaveFolder) {
    if (!recordingHasSound())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestMonitors monitors;
    ASSERT_TRUE(monitors.isSet());
    const QRect area(200, 150, 401, 301);
    TestScreenContent::PatternWindow pattern(TestScreenContent::testPattern(QSize(800, 600)));
    pattern.setGeometry(QRect(area.topLeft() - QPoint(100, 100), QSize(800, 600)));
    pattern.show();
    QTest::qWait(300);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(TestTone::writeWav(wav, 440, 12));
    QProcess player;
    TestTone::play(player, wav);

    RecordingInstance instance;
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), area.topLeft(),
                                    area.bottomRight() + QPoint(1, 1)))
        << instance.log().toStdString();
    EXPECT_TRUE(instance.log().contains(QStringLiteral("rect=401x301")));
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Start recording {")));
    // The count is on screen while the recorder prepares.
    ASSERT_TRUE(waitServing(
        instance.app,
        [] { return !visibleRecordingWindows(QStringLiteral("Recording countdown")).isEmpty(); }, 3000));
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    EXPECT_TRUE(visibleRecordingWindows(QStringLiteral("Recording countdown")).isEmpty());
    // The bar is outside the rectangle.
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return !instance.controls().isEmpty(); }, 3000));
    EXPECT_FALSE(instance.controls().adjusted(16, 16, -16, -16).intersects(area));
    for (int i = 0; i < 20; ++i) { // a second of movement
        pattern.move(pattern.pos() + QPoint(3, 2));
        QTest::qWait(50);
    }
    QTest::qWait(2000); // standing still
    const QImage screen = rootGrab(area);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    player.kill();
    player.waitForFinished();

    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    const MovieFacts f = movieFacts(movies.first());
    EXPECT_EQ(f.size, QSize(402, 302)); // odd sizes are encoded one larger
    const auto recorded = recordedSeconds(instance.log());
    ASSERT_TRUE(recorded);
    EXPECT_NEAR(f.duration, *recorded, 0.4)
        << toolOutput(QStringLiteral("ffprobe"),
                      {"-v", "error", "-show_entries", "stream=codec_type,start_time,duration", "-of",
                       "compact", movies.first()})
               .toStdString()
        << instance.log().toStdString();
    EXPECT_EQ(f.audioStreams, 1);
    const QImage frame = movieLastFrame(movies.first(), dir.path());
    ASSERT_FALSE(frame.isNull());
    EXPECT_GT(imagePsnr(frame.copy(QRect(QPoint(0, 0), area.size())), screen), 30.0);
    // Only the result panel is left, over the recorded area; Escape closes it and keeps the movie.
    ASSERT_TRUE(waitServing(
        instance.app, [] { return !visibleRecordingWindows(QStringLiteral("Recording result")).isEmpty(); },
        10000))
        << instance.log().toStdString();
    EXPECT_EQ(visibleRecordingWindows(QStringLiteral("Recording")),
              visibleRecordingWindows(QStringLiteral("Recording result")));
    const QRect panel =
        recordingWindowGeometry(visibleRecordingWindows(QStringLiteral("Recording result")).first());
    EXPECT_TRUE(panel.contains(area.center()))
        << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height();
    QTest::qWait(300);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitServing(
        instance.app, [] { return visibleRecordingWindows(QStringLiteral("Recording")).isEmpty(); }, 5000));
    EXPECT_TRUE(QFileInfo::exists(movies.first()));
}

// Escape while the count runs: no movie, and no window of the session stays mapped.
TEST_P(RecordingProcess, EscapeDuringTheCountdownWritesNoMovie) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance;
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {300, 300}, {700, 600}))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(waitServing(
        instance.app,
        [] { return !visibleRecordingWindows(QStringLiteral("Recording countdown")).isEmpty(); }, 3000));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording start cancelled during countdown")))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording cleanup {")));
    QTest::qWait(500);
    EXPECT_TRUE(visibleRecordingWindows(QStringLiteral("Recording")).isEmpty());
    EXPECT_TRUE(instance.movies().isEmpty());
    EXPECT_FALSE(instance.log().contains(QStringLiteral("Recording started {")));
}

// Before recording the selection follows drags: a move from monitor A onto B, a resize that stops at
// 50 × 50, and a new drag outside it.
TEST_P(RecordingProcess, DragsMoveResizeAndReselectAcrossMonitors) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestMonitors monitors;
    ASSERT_TRUE(monitors.isSet());
    RecordingInstance instance;
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(
        instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {900, 100}, {1200, 300}))
        << instance.log().toStdString();
    ASSERT_TRUE(waitForSavedArea(instance, QRect(900, 100, 300, 200)));
    EXPECT_EQ(visibleRecordingWindows(QStringLiteral("Recording region")).size(), 2);
    QTest::qWait(300);
    drag({1000, 130}, {1400, 180}); // inside the selection, past A's right edge
    ASSERT_TRUE(waitForSavedArea(instance, QRect(1300, 150, 300, 200)));
    drag({1600, 350}, {1000, 20}); // the bottom-right handle, far beyond the top-left corner
    ASSERT_TRUE(waitForSavedArea(instance, QRect(1300, 150, 50, 50)));
    drag({200, 600}, {500, 800}); // outside it: a new selection
    ASSERT_TRUE(waitForSavedArea(instance, QRect(200, 600, 300, 200)));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording cleanup {")));
}

// The window route: a click on a test window records that window's rectangle.
TEST_P(RecordingProcess, ApplicationRouteRecordsTheClickedWindow) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestWindowProcess::Options o;
    o.instance = QStringLiteral("recorded");
    o.windowClass = QStringLiteral("Recorded");
    o.title = QStringLiteral("Recorded window");
    o.geometry = QRect(420, 260, 300, 200);
    o.pattern = 4;
    TestWindowProcess window(o);
    ASSERT_TRUE(window.waitUntilShown());
    RecordingInstance instance;
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(::send(instance.home, QStringLiteral("zurivedizoduvu://record/application")) &&
                instance.waitForLog(QStringLiteral("Area selection window activated {")));
    QTest::qWait(400);
    xdotool({"mousemove", "560", "350"});
    QTest::qWait(300);
    xdotool({"mousemove", "570", "360"});
    QTest::qWait(300);
    xdotool({"click", "1"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording panel shown {mode=application")))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    QTest::qWait(1500);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1);
    const QString log = instance.log();
    const QString rect = log.mid(log.indexOf(QStringLiteral("Recording panel shown {mode=application")))
                             .section(QStringLiteral("rect="), 1)
                             .section(u',', 0, 0)
                             .section(u'}', 0, 0);
    const QSize size(rect.section(u'x', 0, 0).toInt(), rect.section(u'x', 1, 1).toInt());
    EXPECT_GE(size.width(), 300);
    EXPECT_GE(size.height(), 200);
    EXPECT_EQ(movieFacts(movies.first()).size,
              QSize((size.width() + 1) / 2 * 2, (size.height() + 1) / 2 * 2));
}

// The panel's window key switches to picking a window; a click on one makes it the recorded target.
TEST_P(RecordingProcess, TheWindowKeySwitchesFromAnAreaToAWindow) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TestWindowProcess::Options o;
    o.instance = QStringLiteral("switched");
    o.windowClass = QStringLiteral("Switched");
    o.title = QStringLiteral("Switched window");
    o.geometry = QRect(900, 300, 320, 240);
    o.pattern = 5;
    TestWindowProcess window(o);
    ASSERT_TRUE(window.waitUntilShown());
    RecordingInstance instance;
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {200, 200}, {500, 450}))
        << instance.log().toStdString();
    QTest::qWait(300);
    xdotool({"key", "a"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording capture mode changed {mode=application}")))
        << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] { return instance.log().count(QStringLiteral("Area selection window activated {")) >= 2; },
        10000));
    QTest::qWait(400);
    xdotool({"mousemove", "1050", "400"});
    QTest::qWait(300);
    xdotool({"mousemove", "1060", "410"});
    QTest::qWait(300);
    xdotool({"click", "1"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording panel shown {mode=application")))
        << instance.log().toStdString();
    EXPECT_EQ(instance.log().count(QStringLiteral("Recording cleanup {")), 0);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording cleanup {")));
}

// Pause from the bar: the movie is as long as the seconds recorded, not the seconds paused.
TEST_P(RecordingProcess, PauseFromTheBarLeavesTheRecordedSeconds) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {300, 200}, {700, 500}))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return !instance.controls().isEmpty(); }, 3000));
    QTest::qWait(1200);
    // The pause button: after the bar's padding and its drag grip.
    const QPoint pause = instance.controls().topLeft() + QPoint(16 + 8 + 20 + 4 + 16, 16 + 22);
    pressAt(pause);
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording paused")));
    QTest::qWait(2500);
    pressAt(pause);
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording resumed")));
    QTest::qWait(1200);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1);
    const auto recorded = recordedSeconds(instance.log(), 1);
    ASSERT_TRUE(recorded);
    EXPECT_GT(*recorded, 2.0);
    EXPECT_NEAR(movieFacts(movies.first()).duration, *recorded, 0.4);
}

// The whole monitor of a one-monitor desktop leaves the bar no place outside it: the bar stays
// hidden, the recording runs, and the record shortcut still stops it.
TEST_P(RecordingProcess, AWholeMonitorRecordingHidesTheBar) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {1, 1}, {1919, 1079}))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    QTest::qWait(1500);
    EXPECT_TRUE(visibleRecordingWindows(QStringLiteral("Recording controls")).isEmpty());
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1);
    const QSize size = movieFacts(movies.first()).size; // all but the edge pixels the pointer cannot get past
    EXPECT_GE(size.width(), 1916);
    EXPECT_GE(size.height(), 1076);
}

// System audio and the test microphone: the panel opens over the recorded area, Return puts the
// movie on the clipboard and closes it; the movie has one track with both tones, and its metadata
// names a stored two-track copy with the roles of its tracks.
TEST_P(RecordingProcess, TheResultPanelCopiesAMovieWithBothSourcesMixed) {
    if (!recordingHasSound())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    QTemporaryDir dir;
    const QString speakers = dir.filePath(QStringLiteral("440.wav")),
                  mic = dir.filePath(QStringLiteral("660.wav"));
    ASSERT_TRUE(TestTone::writeWav(speakers, 440, 12));
    ASSERT_TRUE(TestTone::writeWav(mic, 660, 12));
    QProcess speakerPlayer, micPlayer;
    TestTone::play(speakerPlayer, speakers);
    TestTone::play(micPlayer, mic, QStringLiteral("zr_test_mic_feed"));

    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), true},
                                {QStringLiteral("recording.captureMicrophone"), true}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    const QRect area(300, 200, 480, 270);
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), area.topLeft(),
                                    area.bottomRight() + QPoint(1, 1)))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    QTest::qWait(3000);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    speakerPlayer.kill();
    micPlayer.kill();
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording audio normalized for compatibility {"), 30000))
        << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app, [] { return !visibleRecordingWindows(QStringLiteral("Recording result")).isEmpty(); },
        10000))
        << instance.log().toStdString();
    const QRect panel =
        recordingWindowGeometry(visibleRecordingWindows(QStringLiteral("Recording result")).first());
    EXPECT_TRUE(panel.contains(area.center()));

    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    EXPECT_EQ(movieFacts(movies.first()).audioStreams, 1);
    QTest::qWait(300);
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitServing(
        instance.app, [] { return visibleRecordingWindows(QStringLiteral("Recording")).isEmpty(); }, 5000));
    const QString uris = QString::fromUtf8(
        toolOutput(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", "text/uri-list"}));
    EXPECT_TRUE(uris.contains(QUrl::fromLocalFile(movies.first()).toString(QUrl::FullyEncoded)))
        << uris.toStdString();
    EXPECT_TRUE(QFileInfo::exists(movies.first()));

    // Both tones are in the one track.
    const QByteArray raw = toolOutput(QStringLiteral("ffmpeg"), {"-v", "error", "-i", movies.first(), "-map",
                                                                 "0:a:0", "-ac", "1", "-f", "f32le", "-"});
    const std::span<const float> samples(reinterpret_cast<const float*>(raw.constData()),
                                         size_t(raw.size()) / sizeof(float));
    ASSERT_GT(samples.size(), 48000u);
    const auto middle = samples.subspan(samples.size() / 4, 48000);
    EXPECT_GT(TestTone::goertzel(middle, 440, 48000, 1), 0.01);
    EXPECT_GT(TestTone::goertzel(middle, 660, 48000, 1), 0.01);

    // The record names the stored copy, whose two tracks carry system audio and the microphone.
    const QString log = instance.log();
    const QString saved = log.mid(log.indexOf(QStringLiteral("Recording metadata saved {")));
    EXPECT_TRUE(saved.contains(QStringLiteral("hasEditorAudioSource=true"))) << saved.left(400).toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("editorAudioSourceRoles=systemAudio,microphone")));
    const QString stores = instance.home.filePath(QStringLiteral(".local/share"));
    QStringList copies;
    for (const QString& f : filesUnder(stores))
        if (f.contains(QStringLiteral("/AudioSources/")))
            copies << f;
    ASSERT_EQ(copies.size(), 1) << filesUnder(stores).join(u'\n').toStdString();
    EXPECT_EQ(movieFacts(copies.first()).audioStreams, 2);
}

// GIF mode: the panel shows the conversion, Return copies the GIF, and closing removes the movie
// and keeps the GIF.
TEST_P(RecordingProcess, GifModeCopiesTheGifAndRemovesTheMovie) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.outputMode"), QStringLiteral("gif")},
                                {QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {300, 200}, {620, 380}))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    QTest::qWait(1500);
    ASSERT_TRUE(instance.stopWithShortcut()) << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app, [] { return !visibleRecordingWindows(QStringLiteral("Recording result")).isEmpty(); },
        10000))
        << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1);
    auto gifs = [&] {
        QStringList found;
        for (const QString& f : filesUnder(instance.exportFolder))
            if (f.endsWith(QStringLiteral(".gif")))
                found << f;
        return found;
    };
    // Return does nothing while the GIF is being made; once it is ready it copies and closes.
    ASSERT_TRUE(waitServing(
        instance.app,
        [] {
            xdotool({"key", "Return"});
            QTest::qWait(400);
            return visibleRecordingWindows(QStringLiteral("Recording")).isEmpty();
        },
        90000))
        << instance.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(movies.first()));
    ASSERT_EQ(gifs().size(), 1);
    const QString uris = QString::fromUtf8(
        toolOutput(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", "text/uri-list"}));
    EXPECT_TRUE(uris.contains(QUrl::fromLocalFile(gifs().first()).toString(QUrl::FullyEncoded)))
        << uris.toStdString();
}

INSTANTIATE_TEST_SUITE_P(, RecordingProcess, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Composited" : "Bare"; });
