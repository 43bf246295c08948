// The recorder on the test display and the private PulseAudio server: real frames, real sound,
// the real movie writer.
#include "Platform/Audio/AudioCapture.h"
#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/Input/X11/XInputPointerMotionMonitor.h"
#include "Platform/Media/MediaFrameReader.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "Services/Capture/Recording/RecordingMetadataStore.h"
#include "Services/Capture/Recording/ScreenRecordingManager.h"
#include "support/ImagePsnr.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"
#include "support/TestPattern.h"
#include "support/TestScreenContent.h"
#include "support/TestTone.h"
#include "support/TestWindowProcess.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QDir>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

namespace {

// A mount namespace of this process alone, made before any thread starts, for the full-disk test.
const QString mountUnavailable = [] {
    // Needs the right to create mount namespaces. A failure is kept as text, so the tests that
    // mount something are skipped with the reason and the others still run.
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("unshare: ") + QString::fromLocal8Bit(std::strerror(errno));
    // A new namespace may still share mount events with the one it was copied from. Making the
    // whole tree private keeps the tmpfs mounts below from showing up in the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("private mounts: ") + QString::fromLocal8Bit(std::strerror(errno));
    // Empty means that mounting can be tried.
    return QString();
}();

// Blocks for up to a minute and returns just the standard output. A tool that is missing or fails
// early gives empty or short data, which the size checks of the callers turn into a test failure.
QByteArray runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

// One track's packet times in file order, sorted: strictly increasing means no overlap.
std::vector<double> sortedPacketTimes(const QString& movie, const QString& stream) {
    std::vector<double> times;
    for (const QByteArray& line :
         runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), stream,
                  QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
                  QStringLiteral("csv=p=0"), movie})
             .split('\n'))
        // A packet with side data (the sound's priming) has more fields after its time.
        if (!line.trimmed().isEmpty())
            times.push_back(line.split(',').first().trimmed().toDouble());
    // Packets lie in decoding order, so with reordered frames the file may hold 0.000, 0.100,
    // 0.033. After sorting, an overlap shows as two equal times.
    std::sort(times.begin(), times.end());
    return times;
}

// A track's sound as float samples.
std::vector<float> decodedSound(const QString& movie, const QString& stream) {
    // The sound is converted to interleaved stereo at 48000 Hz, whatever the track holds, so one
    // second is 96,000 floats.
    const QByteArray raw = runTool(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie, QStringLiteral("-map"),
         QStringLiteral("0:") + stream, QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-ac"),
         QStringLiteral("2"), QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-")});
    // The division drops an incomplete sample at the end, and the copy takes its length from the
    // vector so that it cannot run past it.
    std::vector<float> samples(size_t(raw.size()) / sizeof(float));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
    return samples;
}

// The variable must be set, so that without a private server the tests do not fall back to the
// sound server of the user's session.
bool haveSound() {
    return !qEnvironmentVariable("PULSE_SERVER").isEmpty() && TestTone::pactl({QStringLiteral("info")});
}

// Joins the real backend, sound capture and pointer monitor to a recorder, and collects what it
// reports. The backend and the monitor are declared before the recorder, which uses both, so they
// are destroyed after it.
struct Fixture {
    TempHome home;
    RecordingLogger logger;
    QTemporaryDir dir;
    X11ScreenCaptureBackend backend;
    XInputPointerMotionMonitor pointerMonitor;
    // Counts successful starts of the pointer monitor, so a test can tell one installation from
    // several.
    int motionMonitors = 0;
    std::unique_ptr<ScreenRecordingManager> recorder;
    std::vector<RecordingInterruption> interruptions;

    Fixture() {
        ScreenRecordingManager::Dependencies deps;
        deps.backend = &backend;
        deps.audio = &AudioCapture::shared();
        // The wiring's pointer monitor: open only while a cursor sampler runs.
        deps.installPointerMonitor =
            [this](std::function<void()> onMotion) -> RecordingMouseTracker::MonitorToken {
            if (!pointerMonitor.start(std::move(onMotion)))
                return nullptr;
            ++motionMonitors;
            // The token carries no information; being non-null tells the tracker that a monitor
            // was installed. There is a single monitor, so the removal can ignore which token it
            // gets.
            return std::make_shared<int>(0);
        };
        deps.removePointerMonitor = [this](RecordingMouseTracker::MonitorToken) { pointerMonitor.stop(); };
        recorder = std::make_unique<ScreenRecordingManager>(deps);
        recorder->onInterruption = [this](RecordingInterruption i) { interruptions.push_back(i); };
    }
    // A root rectangle in the recorder's global points.
    QRectF global(const QRect& root) {
        const auto displays = backend.displays();
        // The first display serves as the primary if none is marked as such. At least one display
        // must exist.
        QRect primary = displays.front().frame;
        for (const CaptureDisplay& d : displays)
            if (d.isPrimary)
                primary = d.frame;
        // Root coordinates run down from the top left, the recorder's points run up from the
        // bottom of the primary. At scale 1 on a 900 high primary, a rectangle at y 150 with
        // height 240 lands at 900 - 390 = 510.
        return ScreenSpace(primary).fromRoot(QRectF(root));
    }
    // Sound, the cursor and the exclusion of our own windows are off, so each test switches on
    // only what it is about.
    RecordingPrepareRequest request(const QRect& root, const QString& name) {
        RecordingPrepareRequest r;
        r.rect = global(root);
        r.fps = 30;
        r.captureSystemAudio = false;
        r.showCursor = false;
        r.excludeOwnApplication = false; // the pattern is our own window
        r.saveDirectory = QUrl::fromLocalFile(dir.filePath(QStringLiteral("save")));
        r.processingDirectory = QUrl::fromLocalFile(dir.filePath(QStringLiteral("processing")));
        r.fileName = name;
        return r;
    }
    // Runs the stop to its end from ordinary test code. The result is empty when the recorder
    // delivers no movie; the long limit leaves time for the work on the file that follows the last
    // frame.
    std::optional<QUrl> stop() {
        std::optional<QUrl> result;
        bool done = false;
        auto task = [&]() -> QCoro::Task<void> {
            auto stopping = recorder->stopRecording();
            result = co_await stopping;
            done = true;
        };
        auto running = task();
        EXPECT_TRUE(waitUntil([&] { return done; }, 60000));
        return result;
    }
};

// Waits while events are handled, which a plain sleep would not do: windows could not repaint and
// callbacks of this thread would not run. It lasts at least the given time, and longer on a busy
// machine.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

TEST(RecordingX11, AnAreaWithAMovingPatternAndATonePausedForTwoSecondsEndsAsAPlayableMovie) {
    if (!haveSound())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    Fixture f;
    const QRect area(200, 150, 320, 240);
    TestScreenContent::PatternWindow window(TestScreenContent::testPattern(QSize(640, 480)));
    // The window is twice as wide and high as the area. The moves below shift it left by at most
    // 156 pixels, and 156 + 320 is still less than 640, so the pattern fills the area throughout.
    window.setGeometry(QRect(area.topLeft(), QSize(640, 480)));
    window.show();
    spin(300);
    const QString wav = f.dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(TestTone::writeWav(wav, 440, 6));
    QProcess player;
    TestTone::play(player, wav);
    spin(200);

    auto r = f.request(area, QStringLiteral("Area"));
    r.captureSystemAudio = true;
    ASSERT_TRUE(f.recorder->prepareRecording(r));
    spin(2000); // the countdown
    // The seconds recorded, as the clock saw them: a loaded machine stretches the spins.
    QElapsedTimer recorded;
    // Started just before the recording, read at the pause and started again at the resume, so the
    // sum holds the recorded time without the pause.
    recorded.start();
    // The longest step between two moves: a starved process moves (and records) nothing meanwhile.
    QElapsedTimer step;
    qint64 slowestStepMs = 0;
    const auto moveTo = [&](int i) {
        window.move(area.topLeft() - QPoint((i * 4) % 160, 0));
        spin(50);
        // restart returns the time since the previous move and begins the next measurement in one
        // call.
        slowestStepMs = std::max(slowestStepMs, step.restart());
    };
    ASSERT_TRUE(f.recorder->startRecording());
    step.start();
    for (int i = 0; i < 40; ++i) // two seconds of movement
        moveTo(i);
    f.recorder->pauseRecording();
    qint64 recordedMs = recorded.restart();
    spin(2000);
    f.recorder->resumeRecording();
    // Throws away the paused time, which the next reading would otherwise include.
    recorded.restart();
    // The same for the step timer: the two seconds of the pause would count as the slowest step
    // and make the gap check below meaningless.
    step.restart();
    for (int i = 40; i < 60; ++i) // another second of it
        moveTo(i);
    spin(500); // the pattern stands still now: no frames until the stop repeats the last one
    // The reference picture is taken while the pattern stands still, so it must match the last
    // frame of the movie no matter when exactly either was grabbed.
    const QImage screen =
        *f.backend.captureImage(ContentFilter{f.backend.displays().front(), {}, {}, {}, 1, {}}, [&] {
            StreamConfiguration c;
            c.sourceRect = QRectF(area);
            return c;
        }());
    recordedMs += recorded.elapsed();
    const auto movie = f.stop();
    player.waitForFinished(10000);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->toLocalFile(), f.dir.filePath(QStringLiteral("save/Area.mp4")));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("processing/Area.mp4"))));

    auto facts = MovieStreamFacts::read(movie->toLocalFile());
    ASSERT_TRUE(facts) << facts.error().message.toStdString();
    EXPECT_EQ(facts->videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(facts->audioStreams, 1);
    // The pause is cut out, the still end is not.
    EXPECT_NEAR(facts->durationSeconds, double(recordedMs) / 1000, 0.3);
    for (const QString& stream : {QStringLiteral("v:0"), QStringLiteral("a:0")}) {
        const auto times = sortedPacketTimes(movie->toLocalFile(), stream);
        ASSERT_GT(times.size(), 50u);
        // The search looks for a pair whose second time is not greater than the first, so finding
        // none means strictly rising times, across the pause as well.
        EXPECT_TRUE(std::adjacent_find(times.begin(), times.end(), std::greater_equal<>()) == times.end())
            << stream.toStdString();
        // No gap: no two neighbouring packets more than a few frames apart while the screen moved.
        double widest = 0;
        // The last 0.7 seconds are left out because they contain the still end, where a wide gap
        // between frames is expected.
        for (size_t i = 1; i < times.size() && times[i] < facts->durationSeconds - 0.7; ++i)
            widest = std::max(widest, times[i] - times[i - 1]);
        // The limit grows with the machine's own delays: if the slowest step took 300 ms, 0.3 +
        // 0.1 = 0.4 seconds are allowed in place of 0.2.
        EXPECT_LT(widest, std::max(0.2, double(slowestStepMs) / 1000 + 0.1))
            << stream.toStdString() << ", slowest step " << slowestStepMs << " ms";
    }
    const auto sound = decodedSound(movie->toLocalFile(), QStringLiteral("a:0"));
    // Three seconds of stereo, 288,000 floats.
    ASSERT_GT(sound.size(), size_t(48000 * 2 * 3));
    // Comparing with a frequency that was not played makes the check independent of the volume.
    EXPECT_GT(TestTone::goertzel(sound, 440, 48000), 10 * TestTone::goertzel(sound, 1000, 48000));

    // 0.3 seconds before the end lies inside the still half second, so this frame must show the
    // final position of the pattern.
    auto last =
        MediaFrameReader::shared().frameAt(movie->toLocalFile(), facts->durationSeconds - 0.3, area.size());
    ASSERT_TRUE(last);
    EXPECT_GT(imagePsnr(*last, screen), 35.0);
    const auto diagnostics = f.logger.entries(QStringLiteral("Recording frame diagnostics"));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics.front().context->value(QStringLiteral("outputAudioTracks")), QStringLiteral("1"));
    // Every stage of a frame's way tells its mean and longest time.
    for (const char* stage : {"damageTestMs", "grabMs", "composeMs", "handOffMs", "conversionMs", "encodeMs"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d/\\d+\\.\\d\\d$"))
                        .match(diagnostics.front().context->value(QLatin1String(stage)))
                        .hasMatch())
            << stage;
    EXPECT_TRUE(f.interruptions.empty());
}

TEST(RecordingX11, AnOddSelectionRecordsAndCancellingLeavesNoFile) {
    Fixture f;
    TestScreenContent::PatternWindow window(TestScreenContent::testPattern(QSize(200, 100)));
    window.setGeometry(QRect(300, 300, 200, 100));
    window.show();
    spin(200);
    ASSERT_TRUE(f.recorder->prepareRecording(f.request(QRect(310, 310, 101, 51), QStringLiteral("Odd"))));
    // The selection keeps its odd size for the rest of the program; only the movie is widened to
    // even numbers, 101 x 51 to 102 x 52, as the size check below shows.
    EXPECT_EQ(f.recorder->recordingRect().size(), QSizeF(101, 51));
    ASSERT_TRUE(f.recorder->startRecording());
    QElapsedTimer recorded;
    recorded.start();
    spin(700);
    const double asked = double(recorded.elapsed()) / 1000; // a loaded machine spins longer
    const auto movie = f.stop();
    ASSERT_TRUE(movie);
    auto facts = MovieStreamFacts::read(movie->toLocalFile());
    ASSERT_TRUE(facts);
    EXPECT_EQ(QSize(facts->videoWidth, facts->videoHeight), QSize(102, 52));
    // A still screen: the first frame and the last one again at the stop, no idle frames between.
    EXPECT_LE(facts->videoFrames, 4);
    // Few frames must not mean a short movie: the repeated last frame carries the still picture up
    // to the stop.
    EXPECT_NEAR(facts->durationSeconds, asked, 0.25);

    // The same recorder is prepared again after a stop, so this also checks that nothing of the
    // first recording stands in the way.
    ASSERT_TRUE(f.recorder->prepareRecording(f.request(QRect(310, 310, 100, 50), QStringLiteral("Gone"))));
    ASSERT_TRUE(f.recorder->startRecording());
    spin(500);
    f.recorder->cancelRecording();
    EXPECT_EQ(f.recorder->state(), RecordingState::idle);
    // The cancelled movie must be absent from the save folder, from the processing folder and
    // under its partial name.
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("save/Gone.mp4"))));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("processing/Gone.mp4"))));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("processing/Gone.mp4.partial"))));
}

// Screen changes drive the frames. The only change here falls into the pause and nothing moves
// after it, so no later change would bring the new picture in; the resumed recording has to show
// it all the same.
TEST(RecordingX11, WhatChangedDuringAPauseIsInTheMovieAfterTheResume) {
    Fixture f;
    const QRect area(300, 300, 160, 96);
    TestScreenContent::PatternWindow window(TestScreenContent::testPattern(QSize(320, 200)));
    window.setGeometry(QRect(area.topLeft(), QSize(320, 200)));
    window.show();
    spin(300);
    ASSERT_TRUE(f.recorder->prepareRecording(f.request(area, QStringLiteral("Paused"))));
    ASSERT_TRUE(f.recorder->startRecording());
    spin(400);
    f.recorder->pauseRecording();
    // The shift keeps the area covered: 48 + 160 is below the window's 320, and 32 + 96 below its
    // 200.
    window.move(area.topLeft() - QPoint(48, 32)); // grabbed while paused, and dropped
    spin(400);
    f.recorder->resumeRecording();
    spin(800); // still from now on
    const QImage screen = *f.backend.grabRoot(area);
    const auto movie = f.stop();
    ASSERT_TRUE(movie);
    auto facts = MovieStreamFacts::read(movie->toLocalFile());
    ASSERT_TRUE(facts);
    // 0.2 seconds before the end is long after the resume, which is 0.8 seconds back, so the old
    // position must be gone by then.
    auto last =
        MediaFrameReader::shared().frameAt(movie->toLocalFile(), facts->durationSeconds - 0.2, area.size());
    ASSERT_TRUE(last);
    EXPECT_GT(imagePsnr(*last, screen.convertToFormat(QImage::Format_RGB32)), 35.0);
}

TEST(RecordingX11, TheMicrophoneIsTheThirdTrackAndItsRemovalInterruptsOnce) {
    if (!haveSound())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    QByteArray index;
    // A virtual microphone that can be taken away by unloading its module. The command prints the
    // module's index, which is kept for that purpose.
    ASSERT_TRUE(TestTone::pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                 QStringLiteral("source_name=zr_test_unplugged"),
                                 QStringLiteral("master=zr_test_mic_feed.monitor")},
                                &index));
    QByteArray otherIndex;
    // A second source on the same master, so the two differ in nothing but their names and the
    // recorder must tell them apart by the chosen one.
    ASSERT_TRUE(TestTone::pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                 QStringLiteral("source_name=zr_test_other_mic"),
                                 QStringLiteral("master=zr_test_mic_feed.monitor")},
                                &otherIndex));
    Fixture f;
    auto r = f.request(QRect(0, 0, 160, 120), QStringLiteral("Mic"));
    r.captureSystemAudio = true;
    r.captureMicrophone = true;
    r.microphoneDeviceID = QStringLiteral("zr_test_unplugged");
    ASSERT_TRUE(f.recorder->prepareRecording(r));
    spin(2000); // the countdown
    ASSERT_TRUE(f.recorder->startRecording());
    // The capturer opens its source with the recording; an idle null sink behind the test source
    // sends its first chunk only after its old latency (up to two seconds).
    spin(3000);
    // Another microphone going away is not ours.
    ASSERT_TRUE(TestTone::pactl({QStringLiteral("unload-module"), QString::fromUtf8(otherIndex.trimmed())}));
    // Time for a wrong interruption to arrive before the list is checked.
    spin(500);
    EXPECT_TRUE(f.interruptions.empty());
    ASSERT_TRUE(TestTone::pactl({QStringLiteral("unload-module"), QString::fromUtf8(index.trimmed())}));
    ASSERT_TRUE(waitUntil([&] { return !f.interruptions.empty(); }));
    // A repeated report would come in this time, and the comparison with a list of exactly one
    // entry would then fail.
    spin(300);
    EXPECT_EQ(f.interruptions, std::vector<RecordingInterruption>{RecordingInterruption::deviceFailure});
    // Losing the device only reports an interruption. The recording goes on until it is stopped
    // here and still gives a movie.
    const auto movie = f.stop();
    ASSERT_TRUE(movie);
    auto facts = MovieStreamFacts::read(movie->toLocalFile());
    ASSERT_TRUE(facts);
    // Players get the system sound and the microphone mixed into one track after the stop.
    EXPECT_EQ(facts->audioStreams, 1);
}

TEST(RecordingX11, AFullDiskInterruptsAndTheMovieStillPlays) {
    if (!mountUnavailable.isEmpty())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << mountUnavailable.toStdString();
    Fixture f;
    // Noise does not compress: the movie outgrows a small file system within a second or two.
    QImage noise(320, 240, QImage::Format_RGB32);
    TestScreenContent::PatternWindow window(noise);
    window.setGeometry(QRect(0, 0, 320, 240));
    window.show();
    const QString processing = f.dir.filePath(QStringLiteral("full"));
    QDir().mkpath(processing);
    const QByteArray target = QFile::encodeName(processing);
    // The small file system covers the processing folder alone, so the save folder keeps enough
    // room for the finished movie. The mount needs an existing folder, made just above.
    ASSERT_EQ(::mount("tmpfs", target.constData(), "tmpfs", 0, "size=400k,mode=0700"), 0)
        << std::strerror(errno);
    auto r = f.request(QRect(0, 0, 320, 240), QStringLiteral("Full"));
    r.processingDirectory = QUrl::fromLocalFile(processing);
    // A high quality asks for more data per second and fills the space sooner.
    r.quality = VideoQuality::high;
    ASSERT_TRUE(f.recorder->prepareRecording(r));
    ASSERT_TRUE(f.recorder->startRecording());
    quint32 seed = 1;
    // The condition also does the drawing: each check paints a new picture and then asks whether
    // the recorder has reported anything.
    const bool interrupted = waitUntil(
        [&] {
            // The seed runs on from one picture to the next, so all 320 x 240 = 76,800 pixels
            // change each time and no frame can be coded as a repeat of the one before. The alpha
            // byte is forced to opaque.
            for (int y = 0; y < noise.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
                for (int x = 0; x < noise.width(); ++x)
                    line[x] = (seed = seed * 1664525u + 1013904223u) | 0xff000000u;
            }
            window.update();
            window.repaint();
            return !f.interruptions.empty();
        },
        20000);
    ASSERT_TRUE(interrupted);
    // The cause must be recognised as missing space and not as a general failure of the capture or
    // the writer.
    EXPECT_EQ(f.interruptions.front(), RecordingInterruption::insufficientStorage);
    // The stop has to come before the unmount, because until then the movie lies on the file
    // system that is taken away.
    const auto movie = f.stop();
    ::umount2(target.constData(), MNT_DETACH);
    ASSERT_TRUE(movie);
    // The movie could not be copied once more on the full disk; it was moved as it was written.
    auto facts = MovieStreamFacts::read(movie->toLocalFile());
    ASSERT_TRUE(facts) << facts.error().message.toStdString();
    // A file that merely exists is not enough: it must have a length, and a frame near its
    // beginning must decode.
    EXPECT_GT(facts->durationSeconds, 0.0);
    EXPECT_TRUE(MediaFrameReader::shared().frameAt(movie->toLocalFile(), 0.1, QSize(320, 240)));
}

TEST(RecordingX11, TheCursorPathIsStoredForTheMovie) {
    Fixture f;
    // Covers x 100 to 500 and y 100 to 300, so the pointer parked at 700, 500 is outside.
    const QRect area(100, 100, 400, 200);
    // The pointer starts outside, wherever an earlier test left it.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("500")});
    spin(100);
    ASSERT_TRUE(f.recorder->prepareRecording(f.request(area, QStringLiteral("Cursor"))));
    ASSERT_TRUE(f.recorder->startRecording());
    spin(300);
    // Ten positions from 120 to 480. In the units of the record, x goes from (120 - 100) / 400 =
    // 0.05 to 0.95, and y is (200 - 100) / 200 = 0.5.
    for (int x = 120; x <= 480; x += 40) { // left to right through the middle of the area
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("mousemove"), QString::number(x), QStringLiteral("200")});
        spin(60);
    }
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("500")});
    spin(200);
    // Checked while recording, since the pair of checks after the stop only shows one start and a
    // closed monitor.
    EXPECT_TRUE(f.pointerMonitor.isRunning());
    const auto movie = f.stop();
    ASSERT_TRUE(movie);
    EXPECT_EQ(f.motionMonitors, 1);
    EXPECT_FALSE(f.pointerMonitor.isRunning()); // nothing is observed after the recording
    // Looked up by the final place of the movie, so the record must be stored for the file after
    // its move and not for the processing file.
    const auto record = RecordingMetadataStore::load(*movie);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->captureSize, QSizeF(400, 200));
    EXPECT_EQ(record->samplesPerSecond, 60);
    // At 60 samples a second the run of a second or more gives well over 20, even if the machine
    // misses many.
    ASSERT_GT(record->mouseSamples.size(), 20u);
    double lastX = -1;
    int inside = 0;
    for (const RecordedMouseSample& s : record->mouseSamples) {
        // Samples from before the entry and after the exit do not lie on the path, so their
        // coordinates would break the check of its direction.
        if (!s.isInsideCapture)
            continue;
        ++inside;
        // Equal values are allowed, as the pointer rests between two moves and is sampled several
        // times there.
        EXPECT_GE(s.normalizedX, lastX); // the path only goes right
        lastX = s.normalizedX;
        EXPECT_NEAR(s.normalizedY, 0.5, 0.01);
    }
    EXPECT_GT(inside, 10);
    EXPECT_GT(lastX, 0.9);
    EXPECT_FALSE(record->mouseSamples.back().isInsideCapture);
    // Looks for a sample that is earlier than the one before it. Equal times pass.
    EXPECT_TRUE(std::adjacent_find(record->mouseSamples.begin(), record->mouseSamples.end(),
                                   [](const auto& a, const auto& b) { return b.time < a.time; }) ==
                record->mouseSamples.end());
}

// xcompmgr for the length of a test.
struct Compositor {
    QProcess process;
    bool start() {
        process.start(QStringLiteral("xcompmgr"), QStringList{});
        // This only tells that the program was launched; the pause after it gives it time to take
        // over the screen.
        if (!process.waitForStarted(5000))
            return false;
        spin(500);
        return true;
    }
    // Ends the compositor with the test, also when an assertion leaves early. The tests create it
    // before the fixture, so the recorder is gone first.
    ~Compositor() {
        process.kill();
        process.waitForFinished(3000);
    }
};

// The pixels behind our windows are not visible on screen, so the movie must get them from the
// other window itself. Both the content behind and the absence of our red are checked.
TEST(RecordingX11, OurOwnWindowIsLeftOutUnderACompositingManagerAlsoWhereItMovesInLater) {
    Compositor compositor;
    if (!compositor.start())
        ZR_SKIP_WITHOUT_PEER("no xcompmgr");
    Fixture f;
    const QRect area(150, 150, 300, 200);
    TestWindowProcess::Options options;
    options.title = QStringLiteral("Other");
    options.windowClass = QStringLiteral("Other");
    options.geometry = area;
    options.pattern = 3;
    // Runs as a process of its own; a window made here would be left out together with ours.
    TestWindowProcess other(options);
    ASSERT_TRUE(other.waitUntilShown());
    // A settings-like window of ours over the middle of the area, and one that comes in later.
    TestScreenContent::PatternWindow ours(QImage(), QColor(255, 0, 0));
    ours.setGeometry(QRect(area.center() - QPoint(50, 40), QSize(100, 80)));
    ours.show();
    TestScreenContent::PatternWindow later(QImage(), QColor(255, 0, 0));
    // Starts outside the area, which ends at x 450 and y 350.
    later.setGeometry(QRect(700, 500, 60, 60));
    later.show();
    spin(600);
    auto r = f.request(area, QStringLiteral("Composited"));
    r.excludeOwnApplication = true;
    ASSERT_TRUE(f.recorder->prepareRecording(r));
    ASSERT_TRUE(f.recorder->startRecording());
    spin(1000);
    // The stream reads the layout from events: a window moved in after the start is left out too.
    later.move(area.topLeft() + QPoint(10, 10));
    spin(1000);
    const auto movie = f.stop();
    ASSERT_TRUE(movie);
    const auto facts = MovieStreamFacts::read(movie->toLocalFile());
    ASSERT_TRUE(facts);
    // The pattern's window begins at the corner of the area, so positions in the movie and in the
    // pattern agree. This 40 x 40 patch lies wholly behind our first window.
    const QImage expected =
        testPattern(3, QRect(QPoint(area.width() / 2 - 20, area.height() / 2 - 20), QSize(40, 40)));
    // At 0.5 seconds the second window is still away; near the end it has moved in.
    for (const double at : {0.5, facts->durationSeconds - 0.2}) {
        auto frame = MediaFrameReader::shared().frameAt(movie->toLocalFile(), at, area.size());
        ASSERT_TRUE(frame);
        // The middle lies under the first window. The point 40, 40 is 190, 190 on screen, inside
        // the second one after its move to 160, 160.
        for (const QPoint p : {QPoint(area.width() / 2, area.height() / 2), QPoint(40, 40)}) {
            const QRgb pixel = frame->pixel(p);
            // Strong red with little green and blue, with some margin because the encoder shifts
            // colours slightly.
            EXPECT_FALSE(qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60)
                << "our window shows in the movie at " << at << " s, " << p.x() << "," << p.y() << ": "
                << std::hex << pixel;
        }
        EXPECT_GT(imagePsnr(frame->copy(area.width() / 2 - 20, area.height() / 2 - 20, 40, 40), expected),
                  25.0);
    }
}

TEST(RecordingX11, AWindowIsRecordedFromItsOwnPixelsUnderACompositingManager) {
    Compositor compositor;
    if (!compositor.start())
        ZR_SKIP_WITHOUT_PEER("no xcompmgr");
    Fixture f;
    TestWindowProcess::Options options;
    options.title = QStringLiteral("Target");
    options.windowClass = QStringLiteral("Target");
    options.geometry = QRect(200, 160, 320, 200);
    options.pattern = 3;
    TestWindowProcess target(options);
    ASSERT_TRUE(target.waitUntilShown());
    spin(300);
    // Another application's window covers the middle of the target.
    TestWindowProcess::Options coverOptions;
    coverOptions.title = QStringLiteral("Cover");
    coverOptions.geometry = QRect(300, 220, 120, 90);
    coverOptions.pattern = 1;
    // Keeps the cover on top, so that a recording of the screen would contain it.
    coverOptions.above = true;
    TestWindowProcess cover(coverOptions);
    ASSERT_TRUE(cover.waitUntilShown());
    spin(600);
    const auto window = f.backend.describeWindow(target.windowID());
    ASSERT_TRUE(window);
    // The frame comes from the backend instead of the options, because the movie's origin is where
    // the window really is.
    const QRect frame = window->frame;
    auto r = f.request(frame, QStringLiteral("Window"));
    r.windowTarget = RecordingWindowTarget{target.windowID(), f.global(frame)};
    ASSERT_TRUE(f.recorder->prepareRecording(r));
    ASSERT_TRUE(f.recorder->startRecording());
    spin(1000);
    const auto movie = f.stop();
    ASSERT_TRUE(movie);
    auto picture = MediaFrameReader::shared().frameAt(movie->toLocalFile(), 0.5, frame.size());
    ASSERT_TRUE(picture);
    // Where the cover lies on screen, the movie shows the target's own pattern.
    const QRect covered = QRect(320, 240, 60, 40);
    // The same piece seen from the window's corner: with the frame at 200, 160 it starts at 120,
    // 80 in the movie.
    const QRect inMovie = covered.translated(-frame.topLeft());
    const QImage expected = testPattern(3, covered.translated(-options.geometry.topLeft()));
    const QImage screen = *f.backend.grabRoot(covered); // the cover, as the screen shows it
    const double own = imagePsnr(picture->copy(inMovie), expected);
    EXPECT_GT(own, 22.0);
    // An absolute limit alone could pass if the two patterns were alike. The movie must also be at
    // least 6 dB closer to the target than to the cover, which is about half the error.
    EXPECT_GT(own, imagePsnr(picture->copy(inMovie), screen.convertToFormat(QImage::Format_RGB32)) + 6.0);
}

// A rename does not work from one file system to another, so the movie has to be copied to the
// save folder and its source removed.
TEST(RecordingX11, ASaveFolderOnAnotherFileSystemReceivesTheMovie) {
    if (!mountUnavailable.isEmpty())
        GTEST_SKIP() << "no tmpfs can be mounted here: " << mountUnavailable.toStdString();
    Fixture f;
    const QString save = f.dir.filePath(QStringLiteral("other-fs"));
    QDir().mkpath(save);
    const QByteArray target = QFile::encodeName(save);
    // Here the save folder is the separate file system, with ample room, while the processing
    // folder stays on the one of the temporary directory.
    ASSERT_EQ(::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64m,mode=0700"), 0)
        << std::strerror(errno);
    auto r = f.request(QRect(0, 0, 160, 120), QStringLiteral("Moved"));
    r.saveDirectory = QUrl::fromLocalFile(save);
    ASSERT_TRUE(f.recorder->prepareRecording(r));
    ASSERT_TRUE(f.recorder->startRecording());
    spin(600);
    const auto movie = f.stop();
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->toLocalFile(), QDir(save).filePath(QStringLiteral("Moved.mp4")));
    EXPECT_TRUE(MovieStreamFacts::read(movie->toLocalFile()));
    EXPECT_FALSE(QFileInfo::exists(f.dir.filePath(QStringLiteral("processing/Moved.mp4"))));
    // The recovery path would also deliver a movie, so its log line must be missing for the
    // ordinary move to count as done.
    EXPECT_FALSE(f.logger.contains(QStringLiteral("Recording output recovered to temp captures")));
    ::umount2(target.constData(), MNT_DETACH);
}

} // namespace
