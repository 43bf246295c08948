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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(TestTone::writeWav(wav, 440, 12));
    QProcess player;
    TestTone::play(player, wav);

    RecordingInstance instance;
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), area.topLeft(),
                                    area.bottomRight()))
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
    const QRect bar = instance.placedBar();
    ASSERT_FALSE(bar.isEmpty()) << instance.log().toStdString();
    EXPECT_FALSE(bar.adjusted(16, 16, -16, -16).intersects(area));
    for (int i = 0; i < 20; ++i) { // a second of movement
        pattern.move(pattern.pos() + QPoint(3, 2));
        QTest::qWait(50);
    }
    // Two seconds of the still screen, by the recording's own clock on its bar.
    int clock = -1;
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return (clock = recordingClockSeconds(instance.app.processId())) >= 0; }, 10000));
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return recordingClockSeconds(instance.app.processId()) >= clock + 2; }, 30000))
        << instance.log().toStdString();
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
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitForResultPanelClosed());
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
    EXPECT_TRUE(waitServing(
        instance.app, [] { return visibleRecordingWindows(QStringLiteral("Recording")).isEmpty(); }, 5000))
        << visibleRecordingWindows(QStringLiteral("Recording")).join(u' ').toStdString();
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
        instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {900, 100}, {1199, 299}))
        << instance.log().toStdString();
    ASSERT_TRUE(waitForSavedArea(instance, QRect(900, 100, 300, 200)));
    // One region overlay a monitor, both mapped before the drags reach them.
    EXPECT_TRUE(waitServing(
        instance.app, [] { return visibleRecordingWindows(QStringLiteral("Recording region")).size() == 2; },
        5000))
        << visibleRecordingWindows(QStringLiteral("Recording region")).size();
    drag({1000, 130}, {1400, 180}); // inside the selection, past A's right edge
    ASSERT_TRUE(waitForSavedArea(instance, QRect(1300, 150, 300, 200)));
    drag({1600, 350}, {1000, 20}); // the bottom-right handle, far beyond the top-left corner
    ASSERT_TRUE(waitForSavedArea(instance, QRect(1300, 150, 50, 50)));
    drag({200, 600}, {499, 799}); // outside it: a new selection, both end pixels in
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
                instance.waitForLog(QStringLiteral("Area selection window activated {")) &&
                instance.waitForSelectionOverlay());
    ASSERT_TRUE(instance.pickWindowAt({570, 360})) << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForPanel(QStringLiteral("Recording panel shown {mode=application")))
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
    xdotool({"key", "a"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording capture mode changed {mode=application}")))
        << instance.log().toStdString();
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] { return instance.log().count(QStringLiteral("Area selection window activated {")) >= 2; },
        10000));
    ASSERT_TRUE(instance.waitForSelectionOverlay());
    ASSERT_TRUE(instance.pickWindowAt({1060, 410})) << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForPanel(QStringLiteral("Recording panel shown {mode=application")))
        << instance.log().toStdString();
    EXPECT_EQ(instance.log().count(QStringLiteral("Recording cleanup {")), 0);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording cleanup {"))) << instance.log().toStdString();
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
    const QRect bar = instance.placedBar();
    ASSERT_FALSE(bar.isEmpty()) << instance.log().toStdString();
    QTest::qWait(1200);
    // The pause button: after the bar's padding and its drag grip.
    const QPoint pause = bar.topLeft() + QPoint(16 + 8 + 20 + 4 + 16, 16 + 22);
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

// The whole monitor of a one-monitor desktop leaves the bar no place outside it. With a tray host
// the bar stays hidden, the tray icon stands in for it, and the record shortcut still stops it.
TEST_P(RecordingProcess, AWholeMonitorRecordingWithATrayHidesTheBar) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    TrayHost tray;
    if (!tray.isRunning())
        ZR_SKIP_WITHOUT_PEER(TrayHost::missing);
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    // The icon is docked before the recording asks whether a tray shows it.
    ASSERT_TRUE(waitServing(
        instance.app, [] { return !trayIconRect().isEmpty(); }, 10000));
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

// Without a tray host nothing else could stop it with the pointer: the bar stays on the screen
// (and in the movie), and its stop button ends the recording with a movie.
TEST_P(RecordingProcess, AWholeMonitorRecordingWithoutATrayKeepsItsStopButton) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.selectArea(QStringLiteral("zurivedizoduvu://record/screen"), {1, 1}, {1919, 1079}))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    // Placed on the screen, where the X server has it.
    const QRect bar = instance.placedBar();
    ASSERT_FALSE(bar.isEmpty()) << instance.log().toStdString();
    EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(bar))
        << bar.x() << "," << bar.y() << " " << bar.width() << "x" << bar.height();
    QTest::qWait(1200); // a little of a movie
    // The stop button ends the bar: inside its 16-point shadow margin and 8-point padding.
    pressAt(QPoint(bar.x() + bar.width() - 16 - 8 - 18, bar.y() + 16 + 22));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording stopped {hasOutput=true"), 30000))
        << instance.log().toStdString();
    EXPECT_EQ(instance.movies().size(), 1);
}

// A nearly still screen (one change every two seconds) whose instance is killed after ten seconds
// of recording: the next start moves the movie into the save folder, lists it in the history and
// says so in a notification.
TEST_P(RecordingProcess, AKilledRecordingIsGivenBackAtTheNextStart) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    const QRect area(300, 250, 400, 300);
    std::array<std::unique_ptr<TestScreenContent::PatternWindow>, 2> faces{
        std::make_unique<TestScreenContent::PatternWindow>(QImage(), QColor(40, 90, 160)),
        std::make_unique<TestScreenContent::PatternWindow>(QImage(), QColor(200, 120, 40))};
    for (auto& face : faces)
        face->setGeometry(area.adjusted(-20, -20, 20, 20));
    faces[0]->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(faces[0].get()));
    int shown = 0;
    QTimer change;
    QObject::connect(&change, &QTimer::timeout, [&] {
        faces[size_t(shown)]->hide();
        shown = 1 - shown;
        faces[size_t(shown)]->show();
    });

    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.startRecordingArea(area.topLeft(), area.bottomRight()));
    change.start(2000);
    QTest::qWait(10000); // the length of the recording the kill cuts off
    instance.app.kill();
    ASSERT_TRUE(instance.app.waitForFinished(5000));
    change.stop();
    EXPECT_TRUE(instance.movies().isEmpty());

    ASSERT_TRUE(instance.start()) << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording recovered {"), 30000))
        << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    const MovieFacts f = movieFacts(movies.first());
    EXPECT_GE(f.duration, 9.0) << movies.first().toStdString();
    EXPECT_LE(f.duration, 11.0);
    EXPECT_EQ(f.size, area.size());
    // The history lists it, once the row is written.
    QString rows;
    EXPECT_TRUE(waitServing(
        instance.app,
        [&] {
            return (rows = instance.historyRows(QStringLiteral("filePath, captureType")))
                .contains(movies.first());
        },
        10000))
        << rows.toStdString();
    // And it says so.
    QString notifications;
    EXPECT_TRUE(waitServing(
        instance.app,
        [&] {
            QFile log(qEnvironmentVariable("ZR_FAKE_NOTIFICATIONS_LOG"));
            notifications = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            return notifications.contains(QStringLiteral("Recording recovered")) &&
                   notifications.contains(QFileInfo(movies.first()).fileName());
        },
        10000))
        << notifications.toStdString();
}

// A recording killed before its movie had a header leaves an empty file (3 of 50 kills in its first
// half second): the next start removes it with one warning and gives back nothing, and the start
// after that finds nothing left to warn of.
TEST_P(RecordingProcess, AnEmptyKilledRecordingIsRemovedWithOneWarning) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.startRecordingArea({300, 250}, {700, 550}));
    const auto partials = [&] {
        QStringList found;
        for (const QString& f : filesUnder(instance.home.path()))
            if (f.endsWith(QStringLiteral(".mp4.partial")))
                found << f;
        return found;
    };
    ASSERT_EQ(partials().size(), 1) << filesUnder(instance.home.path()).join(u'\n').toStdString();
    instance.app.kill();
    ASSERT_TRUE(instance.app.waitForFinished(5000));
    const QString leftover = partials().value(0);
    ASSERT_TRUE(QFile::resize(leftover, 0)); // what the kill left before the header was out

    const QString removed = QStringLiteral("Recovered recording held no movie; removed {");
    for (int launch = 1; launch <= 2; ++launch) {
        ASSERT_TRUE(instance.start()) << instance.log().toStdString();
        if (launch == 1) {
            ASSERT_TRUE(instance.waitForLog(removed, 30000)) << instance.log().toStdString();
        }
        // The dead folders are looked for before the launch sequence: none is found the second time,
        // so the one line of the first stays the only one.
        EXPECT_EQ(instance.log().count(QStringLiteral("Recovered recording")), 1)
            << instance.log().toStdString();
        EXPECT_FALSE(QFileInfo::exists(leftover));
        EXPECT_TRUE(partials().isEmpty());
        EXPECT_TRUE(instance.movies().isEmpty());
        instance.app.terminate();
        ASSERT_TRUE(instance.app.waitForFinished(10000));
    }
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
                                    area.bottomRight()))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.pressRecord());
    ASSERT_TRUE(instance.waitForRecording()) << instance.log().toStdString();
    // Under load a source's first samples may come a second or more after the start: record three
    // seconds from when both flow.
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("role=systemAudio"), 20000))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("role=microphone"), 20000))
        << instance.log().toStdString();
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
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty());
    xdotool({"key", "Return"});
    ASSERT_TRUE(instance.waitForResultPanelClosed());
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
    // Somewhere a second holds both: on a loaded machine the sound server hands a source's samples
    // over late, and they end that much before the pictures do.
    bool both = false;
    for (size_t at = 0; !both && at + 48000 <= samples.size(); at += 12000) {
        const auto second = samples.subspan(at, 48000);
        both = TestTone::goertzel(second, 440, 48000, 1) > 0.01 &&
               TestTone::goertzel(second, 660, 48000, 1) > 0.01;
    }
    EXPECT_TRUE(both) << "no second of the track holds both tones";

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

// GIF mode: the panel shows the conversion's percentage, Return copies the GIF once it is made, and
// closing removes the movie and its metadata and keeps the GIF.
TEST_P(RecordingProcess, GifModeCopiesTheGifAndRemovesTheMovie) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.outputMode"), QStringLiteral("gif")},
                                {QStringLiteral("recording.captureAudio"), false}});
    // Pointer samples, so that the movie gets a metadata record.
    ASSERT_TRUE(instance.recordArea({300, 200}, {940, 560}, [] {
        for (int i = 0; i < 30; ++i) {
            xdotool({"mousemove", QString::number(400 + 10 * i), QString::number(300 + 5 * i)});
            QTest::qWait(100);
        }
    }));
    const QRegularExpression percentage(QStringLiteral("\\d+%$"));
    QString shown;
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] {
            shown = instance.description(QStringLiteral("Saving progress"));
            return percentage.match(shown).hasMatch();
        },
        15000))
        << shown.toStdString() << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1);
    ASSERT_TRUE(instance.log().contains(QStringLiteral("Recording metadata saved {")));
    EXPECT_EQ(instance.metadataRecords().size(), 1);
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("GIF conversion completed"), 90000))
        << instance.log().toStdString();
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty());
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] {
            return instance.description(QStringLiteral("Saving progress")).isEmpty() ||
                   !percentage.match(instance.description(QStringLiteral("Saving progress"))).hasMatch();
        },
        5000));
    xdotool({"key", "Return"});
    ASSERT_TRUE(instance.waitForResultPanelClosed()) << instance.log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(movies.first()));
    // The metadata goes on the store's queue after the movie: wait for its file to go.
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return instance.metadataRecords().isEmpty(); }, 10000))
        << instance.metadataRecords().join(u'\n').toStdString();
    ASSERT_EQ(instance.gifs().size(), 1);
    const QString uris = QString::fromUtf8(
        toolOutput(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-t", "text/uri-list"}));
    EXPECT_TRUE(uris.contains(QUrl::fromLocalFile(instance.gifs().first()).toString(QUrl::FullyEncoded)))
        << uris.toStdString();
}

// GIF mode, the panel closed with Escape while it says it is saving: the GIF is finished all the
// same, listed in the history and left in the save folder, and only then does the movie go.
TEST_P(RecordingProcess, ClosingWhileTheGifIsSavedKeepsTheRecording) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    const QRect area(100, 100, 1280, 720);
    HueClockWindow clock; // a movie that changes all along, so that its GIF takes a while
    clock.setGeometry(area);
    clock.show();
    RecordingInstance instance({{QStringLiteral("recording.outputMode"), QStringLiteral("gif")},
                                {QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.recordArea(area.topLeft(), area.bottomRight(), 4000));
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1) << instance.log().toStdString();
    const QRegularExpression percentage(QStringLiteral("\\d+%$"));
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] { return percentage.match(instance.description(QStringLiteral("Saving progress"))).hasMatch(); },
        15000))
        << instance.log().toStdString();
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitForResultPanelClosed()) << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("GIF conversion goes on after the result panel closed")))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("GIF finished after the result panel closed"), 90000))
        << instance.log().toStdString();
    ASSERT_EQ(instance.gifs().size(), 1) << filesUnder(instance.exportFolder).join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(movies.first()));
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return instance.metadataRecords().isEmpty(); }, 10000))
        << instance.metadataRecords().join(u'\n').toStdString();
    QString rows;
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return !(rows = instance.historyRows(QStringLiteral("filePath"))).isEmpty(); },
        10000));
    EXPECT_EQ(rows.toStdString(), instance.gifs().first().toStdString()) << instance.log().toStdString();
    EXPECT_FALSE(instance.log().contains(QStringLiteral("GIF conversion cancelled")));
}

// A saved movie brought back to the stack from the history and deleted from its card: the movie
// goes to the Trash and its metadata record (cursor samples) with it, at once.
TEST_P(RecordingProcess, DeletingASavedMovieFromItsCardRemovesItsMetadata) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false},
                                {QStringLiteral("floatingScreenshot.enabled"), true},
                                {QStringLiteral("floatingScreenshot.autoDismissDelay"), 600.0},
                                {QStringLiteral("migration.quorDefaults.v1"), true}});
    // Pointer samples, so that the movie gets a metadata record.
    ASSERT_TRUE(instance.recordArea({300, 200}, {940, 560}, [] {
        for (int i = 0; i < 20; ++i) {
            xdotool({"mousemove", QString::number(400 + 10 * i), QString::number(300 + 5 * i)});
            QTest::qWait(100);
        }
    }));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording metadata saved {")))
        << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1);
    ASSERT_EQ(instance.metadataRecords().size(), 1);
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitForResultPanelClosed());

    // The history's card of the movie, opened: the movie's card is back in the stack.
    ASSERT_TRUE(send(instance.home, QStringLiteral("zurivedizoduvu://open/history")));
    QRect panel;
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return !(panel = windowGeometry(QStringLiteral("^History$"))).isEmpty(); },
        10000))
        << instance.log().toStdString();
    const QPoint historyCard =
        panel.topLeft() + QPoint(int(22 + (876 - 204) / 2.0 + 4 + 98), int(66 + (232 - 182.5) / 2 + 61));
    xtestDoubleClickAt(historyCard.x(), historyCard.y());
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("History opening media through quick access")))
        << instance.log().toStdString();
    // The movie opens in the video editor too; closed, it leaves the card in the stack.
    QString editor;
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] {
            for (const QString& id :
                 run(QStringLiteral("xdotool"),
                     {"search", "--onlyvisible", "--pid", QString::number(instance.app.processId())})
                     .split(u'\n', Qt::SkipEmptyParts))
                if (run(QStringLiteral("xprop"), {"-id", id, "WM_WINDOW_ROLE"})
                        .contains(QStringLiteral("\"video-editor\"")))
                    editor = id;
            return !editor.isEmpty();
        },
        15000))
        << instance.log().toStdString();
    ASSERT_TRUE(activateAndAwaitFocus(editor));
    xdotool({"key", "alt+F4"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Video editor window closed")))
        << instance.log().toStdString();

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect stack(available.right() + 1 - 20 - 204, available.bottom() + 1 - 20 - 616, 204, 616);
    const QPoint card(stack.center().x(), stack.bottom() - 12 - 56);
    const QString armed = QStringLiteral("Quick access hover shortcuts armed");
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] {
            xdotool({"mousemove", QString::number(card.x() - 10), QString::number(card.y())});
            xdotool({"mousemove", QString::number(card.x()), QString::number(card.y())});
            return instance.log().contains(armed);
        },
        15000))
        << instance.log().toStdString();
    xdotool({"key", "ctrl+BackSpace"});
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Quick access delete requested")))
        << instance.log().toStdString();
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return !QFileInfo::exists(movies.first()); }, 5000))
        << "the movie goes to the Trash";
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return instance.metadataRecords().isEmpty(); }, 5000))
        << instance.metadataRecords().join(u'\n').toStdString();
}

// A conversion that fails (the disk fills while the GIF is written) leaves the movie, the only copy
// of the recording: listed in the history, named with the reason in the message, and in place when
// the panel closes.
TEST_P(RecordingProcess, CloseAfterAFailedGifConversionKeepsTheMovie) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.outputMode"), QStringLiteral("gif")},
                                {QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(QDir().mkpath(instance.exportFolder));
    if (!succeeds(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=64m", "tmpfs", instance.exportFolder}))
        ZR_SKIP_WITHOUT_PEER("cannot mount a small file system (needs root in a mount namespace)");
    const QString filler = QDir(instance.exportFolder).filePath(QStringLiteral("filler"));
    const auto unmount = qScopeGuard([&] {
        QFile::remove(filler);
        succeeds(QStringLiteral("umount"), {"-l", instance.exportFolder});
    });
    ASSERT_TRUE(instance.recordArea({300, 200}, {940, 560}, 3000));
    // The GIF is being written under its hidden name: the application holds still while the rest of
    // the disk fills.
    auto partial = [&] {
        for (const QString& f : filesUnder(instance.exportFolder))
            if (f.endsWith(QStringLiteral(".partial")))
                return true;
        return false;
    };
    ASSERT_TRUE(waitServing(instance.app, partial, 30000)) << instance.log().toStdString();
    const auto pid = pid_t(instance.app.processId());
    ::kill(pid, SIGSTOP);
    const bool stillWriting = partial();
    struct statvfs fs {};
    const int fd = ::open(QFile::encodeName(filler).constData(), O_CREAT | O_WRONLY, 0600);
    const bool filled = fd >= 0 &&
                        ::statvfs(QFile::encodeName(instance.exportFolder).constData(), &fs) == 0 &&
                        ::posix_fallocate(fd, 0, off_t(fs.f_bavail * fs.f_frsize)) == 0;
    if (fd >= 0)
        ::close(fd);
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(stillWriting) << "the conversion ended before the disk was full";
    ASSERT_TRUE(filled);
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("GIF conversion failed"), 90000))
        << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1);
    const QString message = QStringLiteral("The GIF could not be made: No space left on device. The "
                                           "recording was kept as %1.")
                                .arg(movies.first());
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return accessibleNames(instance.app.processId()).contains(message); }, 10000))
        << QStringList(accessibleNames(instance.app.processId()).values()).join(u'\n').toStdString();
    QString rows;
    EXPECT_TRUE(waitServing(
        instance.app, [&] { return !(rows = instance.historyRows(QStringLiteral("filePath"))).isEmpty(); },
        10000));
    EXPECT_EQ(rows.toStdString(), movies.first().toStdString()) << instance.log().toStdString();
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty());
    xdotool({"key", "Escape"});
    ASSERT_TRUE(instance.waitForResultPanelClosed()) << instance.log().toStdString();
    EXPECT_TRUE(QFileInfo::exists(movies.first()));
    EXPECT_GT(movieTimeline(movies.first()).duration, 2.0);
    EXPECT_TRUE(instance.gifs().isEmpty());
}

// The preview: Space plays the movie with its sound (the time runs), a click on the scrubber shows
// the frame at that fraction of the movie, and a download to a folder of the user's choice copies
// the movie and closes.
TEST_P(RecordingProcess, ThePreviewPlaysSeeksAndDownloadsACopy) {
    if (!recordingHasSound())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    const QRect area(300, 200, 480, 270);
    HueClockWindow clock;
    clock.setGeometry(area.adjusted(-40, -40, 40, 40));
    clock.show();
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(TestTone::writeWav(wav, 440, 12));
    QProcess speakers;
    TestTone::play(speakers, wav);
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), true}});
    ASSERT_TRUE(instance.recordArea(area.topLeft(), area.bottomRight(), [] {
        xdotool({"mousemove", "1500", "900"}); // the pointer out of the picture
        QTest::qWait(3000);
    }));
    clock.hide();
    speakers.kill();
    speakers.waitForFinished();
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty()) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1);
    const QString movie = movies.first();
    ASSERT_EQ(movieFacts(movie).audioStreams, 1);

    // Space plays: the time shown runs on from the start.
    const QString atStart = instance.description(QStringLiteral("Recording time"));
    ASSERT_TRUE(atStart.startsWith(QStringLiteral("00:00:00 / 00:00:0"))) << atStart.toStdString();
    xdotool({"key", "space"});
    ASSERT_TRUE(waitServing(
        instance.app,
        [&] { return instance.description(QStringLiteral("Recording time")).startsWith("00:00:01 / "); },
        5000))
        << instance.description(QStringLiteral("Recording time")).toStdString();
    // Its sound is on the output.
    QByteArray streams;
    EXPECT_TRUE(TestTone::pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}, &streams));
    EXPECT_TRUE(streams.contains("Movie preview")) << streams.toStdString();
    xdotool({"key", "space"});
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return !accessibleExtents(instance.app.processId(), "Play").isEmpty(); }, 5000));

    // A click at 60 % of the scrubber: the preview shows the movie's frame at 60 % of its length.
    const QList<QRect> scrubbers =
        accessibleExtents(instance.app.processId(), QStringLiteral("Recording scrubber"));
    const QList<QRect> previews =
        accessibleExtents(instance.app.processId(), QStringLiteral("Recording preview"));
    ASSERT_EQ(scrubbers.size(), 1);
    ASSERT_EQ(previews.size(), 1);
    const QRect scrubber = scrubbers.first(), preview = previews.first();
    const int x = scrubber.x() + scrubber.width() * 6 / 10;
    const MovieTimeline timeline = movieTimeline(movie);
    ASSERT_GT(timeline.duration, 2.0);
    ASSERT_GT(timeline.frames.size(), 6u);
    const double target = double(x - scrubber.x()) / scrubber.width() * timeline.duration;
    int shownFrame = 0;
    for (size_t n = 0; n < timeline.frames.size(); ++n)
        if (timeline.frames[n] <= target + 1e-6)
            shownFrame = int(n);
    const QImage reference = movieFrame(movie, shownFrame, dir.path());
    ASSERT_FALSE(reference.isNull());
    // The fixture tells frames apart: two frames off is another colour.
    for (const int other : {shownFrame - 2, shownFrame + 2}) {
        if (other >= 0 && other < int(timeline.frames.size())) {
            EXPECT_LT(imagePsnr(movieFrame(movie, other, dir.path()), reference), 25.0);
        }
    }
    clickAt({x, scrubber.center().y()});
    const QSizeF fitted = QSizeF(reference.size()).scaled(QSizeF(preview.size()), Qt::KeepAspectRatio);
    const QRect picture(QPoint(preview.x() + int((preview.width() - fitted.width()) / 2),
                               preview.y() + int((preview.height() - fitted.height()) / 2)),
                        fitted.toSize());
    // Inside the rounded corners and below the close button.
    const QRect inner = picture.adjusted(20, 44, -20, -20);
    const QImage expected = reference.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .copy(inner.translated(-picture.topLeft()));
    double psnr = 0;
    EXPECT_TRUE(waitServing(
        instance.app,
        [&] {
            psnr = imagePsnr(rootGrab(inner), expected);
            return psnr > 32;
        },
        5000))
        << "frame " << shownFrame << " at " << target << " s: " << psnr << " dB";

    // Ctrl+S and a file name in another folder: a copy there, the movie kept, the panel closed.
    const QString elsewhere = instance.home.filePath(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString copy = QDir(elsewhere).filePath(QStringLiteral("copy.mp4"));
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(instance.waitForSavePanel()) << instance.log().toStdString();
    instance.chooseInSavePanel(copy);
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording result: downloaded {file=copy.mp4")))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForResultPanelClosed());
    EXPECT_EQ(hashOf(copy), hashOf(movie));
}

// A download whose chosen file is the movie itself copies nothing, keeps the movie whole and closes.
TEST_P(RecordingProcess, ADownloadOntoTheMovieItselfLeavesItIntact) {
    TestCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isReady());
    RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
    ASSERT_TRUE(instance.recordArea({300, 200}, {620, 380}, 1500));
    ASSERT_FALSE(instance.focusedResultPanel().isEmpty()) << instance.log().toStdString();
    const QStringList movies = instance.movies();
    ASSERT_EQ(movies.size(), 1);
    const QByteArray before = hashOf(movies.first());
    key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(instance.waitForSavePanel()) << instance.log().toStdString();
    instance.chooseInSavePanel(movies.first());
    // The panel asks before it replaces a file.
    ASSERT_TRUE(waitServing(
        instance.app, [&] { return pressButton(instance.app.processId(), QStringLiteral("Yes")); }, 10000));
    ASSERT_TRUE(instance.waitForLog(QStringLiteral("Recording result: downloaded {")))
        << instance.log().toStdString();
    ASSERT_TRUE(instance.waitForResultPanelClosed());
    EXPECT_EQ(hashOf(movies.first()), before);
    EXPECT_EQ(instance.movies(), movies);
}

// Quitting while recording stops the recording and writes its movie, listed in the history,
// before the process ends: from the tray menu, and on a termination signal, within the bounds of
// the quit's waits.
TEST_P(RecordingProcess, QuitStopsTheRecordingAndSavesItsMovieFirst) {
    TrayDesktop desktop(GetParam());
    desktop.check();
    if (!desktop.ok())
        return;
    ShownPopupMenus& popups = desktop.popups;
    for (const bool fromTheMenu : {true, false}) {
        SCOPED_TRACE(fromTheMenu ? "tray menu" : "SIGTERM");
        RecordingInstance instance({{QStringLiteral("recording.captureAudio"), false}});
        ASSERT_TRUE(instance.startRecordingArea({300, 200}, {700, 500}));
        waitServing(
            instance.app, [] { return false; }, 2000); // two seconds of movie
        if (fromTheMenu) {
            ASSERT_TRUE(waitServing(
                instance.app, [] { return !trayIconRect().isEmpty(); }, 10000));
            popups.forget();
            clickAt(trayIconRect().center());
            ASSERT_TRUE(waitServing(
                instance.app,
                [&] {
                    QSet<QString> names;
                    popups.collect(instance.app.processId(), names);
                    return names.contains(QStringLiteral("Quit Zelk Rovozizoro"));
                },
                10000));
            xdotool({"key", "Up"});
            xdotool({"key", "Return"});
        } else {
            instance.app.terminate();
        }
        ASSERT_TRUE(instance.app.waitForFinished(30000)) << instance.log().toStdString();
        EXPECT_EQ(instance.app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(instance.app.exitCode(), 0);
        const QString log = instance.log();
        EXPECT_TRUE(log.contains(QStringLiteral("Recording stopped for quit"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Recording stopped {hasOutput=true"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("App termination step timed out"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("App termination ends with work still running")))
            << log.toStdString();
        const QStringList movies = instance.movies();
        ASSERT_EQ(movies.size(), 1) << log.toStdString();
        EXPECT_GT(movieFacts(movies.first()).duration, 1.0);
        EXPECT_EQ(instance.historyRows(QStringLiteral("filePath, captureType")).toStdString(),
                  (movies.first() + QStringLiteral("|video")).toStdString())
            << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(, RecordingProcess, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Composited" : "Bare"; });
