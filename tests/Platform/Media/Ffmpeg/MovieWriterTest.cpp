/*
 * Records short movies through MovieWriter and reads them back with the project's own reader and
 * with ffprobe and ffmpeg, so that the writer isn't judged by its own account alone. A test
 * creates and starts a writer, feeds pictures and sound with times in microseconds, calls
 * `finishInputs` and then `finish`, and checks the file, the status or the counters. Other tests
 * leave this path: by cancelling, by killing a writer process, or with a folder that can't be
 * written. While recording, the file carries the suffix ".partial"; the movie's own name appears
 * only on success.
 */
#include "Platform/Media/MovieWriter.h"
#include "Platform/Media/MediaFrameReader.h"
#include "Platform/ScreenCapture/X11/X11ScreenCaptureBackend.h"
#include "support/ImagePsnr.h"
#include "support/TestScreenContent.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The steady clock can't be set back, so waits and frame times based on it don't jump when the
// system time changes.
int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The streams as ffprobe reports them: the yardstick's own reading of our file.
QJsonArray probeStreams(const QString& path) {
    // If ffprobe doesn't start or prints no usable JSON, the missing object and key turn into an
    // empty array instead of an error, so a caller that needs streams checks the size.
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                                        QStringLiteral("json"), QStringLiteral("-show_streams"), path});
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput())
        .object()
        .value(QStringLiteral("streams"))
        .toArray();
}

// Packet times of one stream, in seconds, in file order.
std::vector<double> packetTimes(const QString& path, const QString& stream) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), stream,
             QStringLiteral("-show_entries"), QStringLiteral("packet=pts_time"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), path});
    p.waitForFinished(60000);
    std::vector<double> times;
    // File order is decoding order, which can differ from the order of display; the tests
    // therefore sort these times before comparing them.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        // A packet with side data (the sound's priming) has more fields after its time.
        if (!line.trimmed().isEmpty())
            times.push_back(line.split(',').first().trimmed().toDouble());
    return times;
}

// Interleaved stereo with the same value left and right: 1600 frames give 3200 floats. Counting
// the phase from `firstFrame` lets consecutive chunks join without a jump in the wave.
std::vector<float> tone(int frames, int64_t firstFrame) {
    std::vector<float> samples(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const float v = 0.4f * std::sin(2 * M_PI * 440.0 * double(firstFrame + i) / 48000.0);
        samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] = v;
    }
    return samples;
}

MovieWriterSettings settingsFor(const QString& path, QSize size, int audioTracks = 0) {
    MovieWriterSettings s;
    s.path = path;
    s.frameSize = size;
    s.fps = 30;
    s.bitrate = 4'000'000;
    s.audioTracks = audioTracks;
    return s;
}

// ASSERT needs a function that returns void, so failures are recorded with EXPECT and a null
// pointer is returned; callers must assert on it before using the writer.
std::unique_ptr<MovieWriter> started(const MovieWriterSettings& settings) {
    auto writer = MovieWriter::create(settings);
    EXPECT_TRUE(writer) << (writer ? "" : writer.error().message.toStdString());
    if (!writer)
        return nullptr;
    auto opened = (*writer)->startWriting();
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().message.toStdString());
    return opened ? std::move(*writer) : nullptr;
}

// Hands in a frame, waiting while the writer's queue is full (a recorder would drop it).
void feed(MovieWriter& writer, const QImage& frame, int64_t time) {
    // A failing ASSERT leaves only `feed`: the calling test is marked as failed but goes on with
    // its next line.
    ASSERT_TRUE(waitUntil([&] { return writer.isReadyForVideo(); }, 10000));
    ASSERT_TRUE(writer.appendVideoFrame(frame, time));
}

// The folder belongs to the fixture, so each test writes into an empty one that is removed after
// it.
class MovieWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(MovieWriterTest, RecordsAMovingScreenAreaWithSoundThatReadsBackAsRecorded) {
    X11ScreenCaptureBackend backend;
    ASSERT_TRUE(backend.isConnected());
    const QRect area(100, 100, 320, 240);
    // The pattern is larger than the area, so sliding never uncovers the screen behind it: the
    // offset reaches at most 156 pixels, and 156 + 320 is still within 640.
    const QImage pattern = TestScreenContent::testPattern(QSize(640, 480));
    TestScreenContent::PatternWindow window(pattern);
    window.setGeometry(QRect(area.topLeft(), pattern.size()));
    window.show();
    QThread::msleep(200);
    QCoreApplication::processEvents();

    ContentFilter filter;
    filter.display = backend.displays().front();
    StreamConfiguration configuration;
    configuration.sourceRect = QRectF(area);
    configuration.width = area.width();
    configuration.height = area.height();

    const QString movie = path("area.mp4");
    auto writer = started(settingsFor(movie, area.size(), 1));
    ASSERT_TRUE(writer);
    const int64_t start = nowMicros();
    writer->startSession(start);
    std::vector<QImage> grabbed;
    int64_t audioFrames = 0;
    for (int i = 0; i < 90; ++i) {
        // Deadlines count from `start`, not from the frame before, so a slow grab doesn't delay
        // all later ones. Frame 45 is due at 1.5 s.
        const int64_t deadline = start + int64_t(i) * 1'000'000 / 30;
        while (nowMicros() < deadline)
            QThread::usleep(500);
        // The pattern slides four pixels a frame under the recorded area.
        window.move(area.topLeft() - QPoint((i * 4) % 160, 0));
        // The window's move and repaint are handled here, before the grab, so that the image can
        // show the new position.
        QCoreApplication::processEvents();
        auto image = backend.captureImage(filter, configuration);
        ASSERT_TRUE(image);
        grabbed.push_back(*image);
        feed(*writer, *image, deadline);
        // 1/30 s of tone per frame, timed by its first sample.
        const int frames = int((int64_t(i + 1) * 48000 / 30) - audioFrames);
        // The length is a difference of running totals, so rounding can't add up over the frames.
        // Here it is 1600 each time and 144000 after 90 frames, which is exactly 3 s at 48 kHz.
        const auto chunk = tone(frames, audioFrames);
        ASSERT_TRUE(waitUntil([&] { return writer->isReadyForAudio(0); }));
        ASSERT_TRUE(writer->appendAudio(0, {chunk}, start + audioFrames * 1'000'000 / 48000));
        audioFrames += frames;
        QCoreApplication::processEvents();
    }
    writer->finishInputs();
    // The stop time is on the same clock as the frames. The last frame starts at 89/30 s and ends
    // at 3 s, so picture and sound stop together.
    ASSERT_TRUE(writer->finish(start + 3'000'000));
    EXPECT_EQ(writer->status(), MovieWriter::Status::completed);
    // The working file must not stay behind beside the finished movie.
    EXPECT_FALSE(QFile::exists(movie + QStringLiteral(".partial")));

    auto facts = MovieStreamFacts::read(movie);
    ASSERT_TRUE(facts) << facts.error().message.toStdString();
    EXPECT_EQ(facts->videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(facts->audioStreams, 1);
    EXPECT_EQ(QSize(facts->videoWidth, facts->videoHeight), area.size());
    EXPECT_NEAR(facts->durationSeconds, 3.0, 0.15);
    EXPECT_NEAR(facts->videoAverageFps, 30.0, 1.0);
    EXPECT_NEAR(facts->videoFrameDurationMs, 1000.0 / 30, 1.0);
    EXPECT_GE(facts->videoFrames, 90);

    const QJsonArray streams = probeStreams(movie);
    // The checks below go by position: the picture is the first stream, the sound the second.
    ASSERT_EQ(streams.size(), 2);
    const QJsonObject video = streams[0].toObject(), audio = streams[1].toObject();
    EXPECT_EQ(video[QStringLiteral("profile")].toString(), QStringLiteral("High"));
    EXPECT_EQ(video[QStringLiteral("color_primaries")].toString(), QStringLiteral("bt709"));
    EXPECT_EQ(video[QStringLiteral("color_space")].toString(), QStringLiteral("bt709"));
    EXPECT_EQ(audio[QStringLiteral("codec_name")].toString(), QStringLiteral("aac"));
    EXPECT_EQ(audio[QStringLiteral("sample_rate")].toString(), QStringLiteral("48000"));
    EXPECT_EQ(audio[QStringLiteral("channels")].toInt(), 2);

    // A frame of the middle equals what was on the screen then.
    auto frame = MediaFrameReader::shared().frameAt(movie, 1.5, area.size());
    ASSERT_TRUE(frame) << frame.error().message.toStdString();
    // Grab 45 was handed in with the time 45/30 = 1.5 s, the moment read above. The limit leaves
    // room for what encoding loses, while a frame from another moment has the pattern shifted.
    EXPECT_GT(imagePsnr(*frame, grabbed[45]), 35.0);
}

TEST_F(MovieWriterTest, OddSizesAreEncodedOneLargerWithTheEdgeRepeated) {
    const QString movie = path("odd.mov");
    // Baseline H.264 stores colour at half the width and height, which needs even sizes: 101 × 51
    // has to become 102 × 52.
    MovieWriterSettings s = settingsFor(movie, QSize(101, 51));
    s.container = MovieWriterSettings::Container::mov;
    s.profile = MovieWriterSettings::Profile::baseline;
    auto writer = started(s);
    ASSERT_TRUE(writer);
    QImage red(101, 51, QImage::Format_RGB32);
    red.fill(qRgb(220, 30, 30));
    // Fifteen frames of 33'333 µs last half a second, so the picture taken at 0.2 s below lies
    // well inside the movie.
    for (int i = 0; i < 15; ++i)
        feed(*writer, red, int64_t(i) * 33'333);
    writer->finishInputs();
    ASSERT_TRUE(writer->finish(std::nullopt));
    auto facts = MovieStreamFacts::read(movie);
    ASSERT_TRUE(facts);
    EXPECT_EQ(QSize(facts->videoWidth, facts->videoHeight), QSize(102, 52));
    // The decoded picture as the ffmpeg tool shows it: the extra column and row carry the edge's
    // colour, not black or green.
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QStringLiteral("0.2"),
             QStringLiteral("-i"), movie, QStringLiteral("-frames:v"), QStringLiteral("1"),
             QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
             QStringLiteral("rgb24"), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray rgb = p.readAllStandardOutput();
    // Raw rgb24 has three bytes a pixel and no padding between rows, 15912 bytes here. The offsets
    // below rely on this size, so the test stops if it differs.
    ASSERT_EQ(rgb.size(), 102 * 52 * 3);
    // The first three points lie in the added column 101, the added row 51 or both; the last is in
    // the middle of the original picture.
    for (const QPoint at : {QPoint(101, 51), QPoint(101, 0), QPoint(0, 51), QPoint(50, 25)}) {
        const auto* px = reinterpret_cast<const uchar*>(rgb.constData()) + (at.y() * 102 + at.x()) * 3;
        EXPECT_NEAR(px[0], 220, 12) << at.x() << "," << at.y();
        EXPECT_NEAR(px[1], 30, 12) << at.x() << "," << at.y();
    }
    EXPECT_EQ(probeStreams(movie)[0].toObject()[QStringLiteral("profile")].toString(),
              QStringLiteral("Constrained Baseline"));
}

TEST_F(MovieWriterTest, TimesThatDoNotIncreaseAreMovedOnAndLateSamplesAreNotWritten) {
    const QString movie = path("times.mp4");
    auto writer = started(settingsFor(movie, QSize(64, 48), 1));
    ASSERT_TRUE(writer);
    writer->startSession(0);
    QImage grey(64, 48, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    // The second 66'666 and the 50'000 don't come after the time before them, so they are the two
    // clamped times. All seven frames are still written, and the moved ones must stay below
    // 100'000, or that frame would be clamped as well.
    const int64_t times[] = {0, 33'333, 66'666, 66'666, 50'000, 100'000, 133'333};
    for (int64_t t : times)
        feed(*writer, grey, t);
    // Sound overlapping what the track holds by more than the slack is cut, not written twice.
    const auto second = tone(48000, 0);
    ASSERT_TRUE(writer->appendAudio(0, {second}, 0));
    // The same second at the same time again: the call succeeds, yet the track already holds all
    // of it, so the chunk is counted as dropped and the sound stays one second long.
    ASSERT_TRUE(writer->appendAudio(0, {second}, 0));
    writer->finishInputs();
    // Once the inputs are finished, a picture and a sound are both refused, even with later times,
    // and each counts as a sample after the finish.
    EXPECT_FALSE(writer->appendVideoFrame(grey, 200'000));
    EXPECT_FALSE(writer->appendAudio(0, {second}, 1'000'000));
    ASSERT_TRUE(writer->finish(std::nullopt));
    const auto counters = writer->counters();
    EXPECT_EQ(counters.videoFramesWritten, 7);
    EXPECT_EQ(counters.videoTimesClamped, 2);
    EXPECT_EQ(counters.samplesAfterFinish, 2);
    EXPECT_EQ(counters.audioChunksDropped, 1);

    for (const QString& stream : {QStringLiteral("v:0"), QStringLiteral("a:0")}) {
        std::vector<double> t = packetTimes(movie, stream);
        // After sorting, neighbours can't fall, so `greater_equal` finds only equal ones: two
        // packets of a stream with the same time.
        std::sort(t.begin(), t.end());
        ASSERT_FALSE(t.empty());
        EXPECT_TRUE(std::adjacent_find(t.begin(), t.end(), std::greater_equal<>()) == t.end())
            << stream.toStdString();
    }
    auto facts = MovieStreamFacts::read(movie);
    ASSERT_TRUE(facts);
    EXPECT_NEAR(facts->durationSeconds, 1.0, 0.1); // one second of sound, not two
}

TEST_F(MovieWriterTest, AnUnchangingEndIsHeldToTheStopTime) {
    const QString movie = path("still.mp4");
    auto writer = started(settingsFor(movie, QSize(64, 48)));
    ASSERT_TRUE(writer);
    // The session starts at 1 s on the clock, not at 0, so the stop time of 4 s must give a movie
    // of 3 s. Without holding the last frame it would end after about a third of a second.
    writer->startSession(1'000'000);
    QImage blue(64, 48, QImage::Format_RGB32);
    blue.fill(qRgb(20, 40, 200));
    for (int i = 0; i < 10; ++i)
        feed(*writer, blue, 1'000'000 + int64_t(i) * 33'333);
    writer->finishInputs();
    ASSERT_TRUE(writer->finish(4'000'000)); // the screen stood still for the last 2.7 s
    auto facts = MovieStreamFacts::read(movie);
    ASSERT_TRUE(facts);
    EXPECT_NEAR(facts->durationSeconds, 3.0, 0.1);
}

// A recording's grabbed picture that repeats the last one written (a compositing manager that had
// not redrawn yet) is held, not encoded again: the movie and the frame counts agree. Only the very
// picture before counts, and a still screen is still written every half second.
TEST_F(MovieWriterTest, ARepeatedPictureIsHeldUnlessTheOneBeforeIsHalfASecondOld) {
    const QString movie = path("repeats.mp4");
    MovieWriterSettings settings = settingsFor(movie, QSize(64, 48));
    settings.repeatedPictureHeldMicros = 500'000;
    auto writer = started(settings);
    ASSERT_TRUE(writer);
    writer->startSession(0);
    const auto filled = [](QRgb colour) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const QImage a = filled(qRgb(200, 30, 30)), b = filled(qRgb(30, 200, 30));
    // QImage shares its pixels between copies until one is changed, so `setPixel` gives `dot` its
    // own and leaves `b` as it was.
    QImage dot = b; // one pixel apart from b: another picture
    dot.setPixel(63, 47, qRgb(0, 0, 0));
    // One picture handed in, with the time it gets and whether a packet for it is expected in the
    // file. The images are pointed to, so they must outlive the steps.
    struct Step {
        const QImage* image;
        int64_t time;
        bool written;
    };
    // The age counts from the last picture written, not from the last one handed in. `b` is
    // written at 200'000; at 666'667 it is 466'667 old and held, at 700'000 it is exactly 500'000
    // old and written, although a repeat at 233'333 came in between. `a` at 100'000 is written
    // because `b` came since, and `dot` separates the two `b` in the same way.
    const std::vector<Step> steps{
        {&a, 0, true},        {&a, 33'333, false},   {&b, 66'667, true},   {&a, 100'000, true},
        {&a, 133'333, false}, {&dot, 166'667, true}, {&b, 200'000, true},  {&b, 233'333, false},
        {&b, 666'667, false}, {&b, 700'000, true},   {&b, 733'333, false}, {&a, 766'667, true},
    };
    std::vector<double> expected;
    for (const Step& step : steps) {
        feed(*writer, *step.image, step.time);
        if (step.written)
            expected.push_back(double(step.time) / 1e6);
    }
    writer->finishInputs();
    ASSERT_TRUE(writer->finish(std::nullopt));
    const auto counters = writer->counters();
    // Of the twelve steps seven are written and five held, and the two counters must account for
    // all of them.
    EXPECT_EQ(counters.videoFramesWritten, int64_t(expected.size()));
    EXPECT_EQ(counters.videoFramesRepeated, int64_t(steps.size() - expected.size()));
    std::vector<double> times = packetTimes(movie, QStringLiteral("v:0"));
    std::sort(times.begin(), times.end());
    ASSERT_EQ(times.size(), expected.size());
    // Times are taken relative to the first packet, so an offset at the start of the track doesn't
    // matter; the 2 ms leave room for rounding to the track's time units.
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times.front(), expected[i], 0.002) << i;
}

// A screen that changes seldom gives frames far apart (idle deadlines are not grabbed); the movie
// still lasts as long as the recording, and its sound as long as its picture.
TEST_F(MovieWriterTest, FramesFarApartKeepTheMovieAndItsSoundAsLongAsTheRecording) {
    const QString movie = path("sparse.mp4");
    auto writer = started(settingsFor(movie, QSize(160, 120), 1));
    ASSERT_TRUE(writer);
    writer->startSession(0);
    QImage image(160, 120, QImage::Format_RGB32);
    int64_t audioFrames = 0;
    // The last of the ten frames is at about 3.0 s, so it has to be held for another half second
    // to reach the stop time.
    for (int i = 0; i < 10; ++i) { // a frame every third of a second
        image.fill(qRgb(i * 20, 100, 200));
        feed(*writer, image, int64_t(i) * 333'333);
    }
    // The sound begins at 0 again after all the pictures are in, so the writer has to cope with
    // tracks that are far apart when handed over. The loop makes 350 chunks, 168000 samples for
    // each channel.
    while (audioFrames < 48000 * 7 / 2) { // 3.5 s of tone in 10 ms chunks
        const auto chunk = tone(480, audioFrames);
        ASSERT_TRUE(waitUntil([&] { return writer->isReadyForAudio(0); }));
        ASSERT_TRUE(writer->appendAudio(0, {chunk}, audioFrames * 1'000'000 / 48000));
        audioFrames += 480;
    }
    writer->finishInputs();
    ASSERT_TRUE(writer->finish(3'500'000));
    auto facts = MovieStreamFacts::read(movie);
    ASSERT_TRUE(facts) << facts.error().message.toStdString();
    EXPECT_NEAR(facts->durationSeconds, 3.5, 0.1);
    const QJsonArray streams = probeStreams(movie);
    ASSERT_EQ(streams.size(), 2);
    const double video = streams[0].toObject()[QStringLiteral("duration")].toString().toDouble();
    const double sound = streams[1].toObject()[QStringLiteral("duration")].toString().toDouble();
    EXPECT_NEAR(video, 3.5, 0.1);
    EXPECT_NEAR(sound, 3.5, 0.1);
    // Picture and sound line up: the first frame shows at the start.
    EXPECT_NEAR(streams[0].toObject()[QStringLiteral("start_time")].toString().toDouble(),
                streams[1].toObject()[QStringLiteral("start_time")].toString().toDouble(), 0.05);
}

TEST_F(MovieWriterTest, TheFileBeingWrittenPlaysUpToItsLastFragmentAndCancelRemovesIt) {
    const QString movie = path("cut.mp4");
    auto writer = started(settingsFor(movie, QSize(160, 120)));
    ASSERT_TRUE(writer);
    writer->startSession(0);
    QImage image(160, 120, QImage::Format_RGB32);
    // 75 frames make 2.5 s. With `i` up to 74, red ends at 222 and blue at 33, so both stay within
    // a byte while no two frames have the same colour.
    for (int i = 0; i < 75; ++i) {
        image.fill(qRgb(i * 3, 100, 255 - i * 3));
        feed(*writer, image, int64_t(i) * 33'333);
    }
    // What a kill now would leave behind: the fragments written so far, readable on their own.
    const QString partial = movie + QStringLiteral(".partial");
    // A new QFileInfo on each try matters: an existing one may keep the size it read first, and
    // the wait would then never see the file grow.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(partial).size() > 4000; }, 10000));
    QThread::msleep(300);
    const QString copy = path("copy.mp4");
    // The copy is a snapshot: the writer still has the partial file open, and reading the copy
    // can't be disturbed by it.
    ASSERT_TRUE(QFile::copy(partial, copy));
    auto facts = MovieStreamFacts::read(copy);
    ASSERT_TRUE(facts) << facts.error().message.toStdString();
    // Not all of the 2.5 s need be in the file yet, as the latest pictures may still be with the
    // writer; about the first second must be.
    EXPECT_GE(facts->durationSeconds, 0.9);
    EXPECT_TRUE(MediaFrameReader::shared().frameAt(copy, 0.5, QSize(160, 120)));

    // The writer is cancelled without `finishInputs` or `finish`, and neither the partial file nor
    // a movie may remain.
    writer->cancel();
    EXPECT_EQ(writer->status(), MovieWriter::Status::cancelled);
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_FALSE(QFile::exists(movie));
}

// A writer process killed mid-recording leaves a file that plays up to its last whole second.
TEST_F(MovieWriterTest, AKilledWriterLeavesAMovieThatPlaysUpToItsLastSecond) {
    const QString movie = path("killed.mp4");
    QProcess child;
    // The helper is run from the build folder named by ZR_BINARY_DIR. With 3 as its second
    // argument, red rises by 20 a second and stays at 60 from second 3 on.
    child.start(QString::fromUtf8(qgetenv("ZR_BINARY_DIR")) +
                    QStringLiteral("/tests/Platform/Media/Ffmpeg/zr_killed_movie_writer"),
                {movie, QStringLiteral("3")});
    ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
    // Seconds 0 to 2 handed in, and the key frame that closes second 2's fragment with them.
    QByteArray said;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Output arrives in pieces, so it is collected until the whole line is there. The
            // child prints "second 4" after its 120th frame, so 4 s of input have been offered,
            // more than the 2.9 s required below.
            said += child.readAllStandardOutput();
            return said.contains("second 4\n");
        },
        30000))
        << said.toStdString() << child.readAllStandardError().toStdString();
    child.kill(); // SIGKILL: no clean-up of any kind runs
    ASSERT_TRUE(child.waitForFinished(10000));
    // A crash exit proves that the signal ended the process; a writer that failed to start would
    // have left with a normal exit code.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Nobody called `finish`, so only the partial file exists, and it has to be readable as it is.
    EXPECT_FALSE(QFile::exists(movie));
    const QString partial = movie + QStringLiteral(".partial");
    auto facts = MovieStreamFacts::read(partial);
    ASSERT_TRUE(facts) << facts.error().message.toStdString();
    EXPECT_GE(facts->durationSeconds, 2.9);
    EXPECT_EQ(facts->audioStreams, 1);
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(second);
        // The middle of each second is read, away from the change of colour. Red is 0, 20 and 40
        // there, and a tolerance of 6 keeps neighbouring seconds apart.
        auto frame = MediaFrameReader::shared().frameAt(partial, second + 0.5, QSize(160, 120));
        ASSERT_TRUE(frame) << frame.error().message.toStdString();
        EXPECT_NEAR(qRed(frame->pixel(80, 60)), second * 20, 6);
        EXPECT_NEAR(qGreen(frame->pixel(80, 60)), 90, 6);
    }
}

TEST_F(MovieWriterTest, AnUnwritableFolderFailsAtStart) {
    auto writer =
        MovieWriter::create(settingsFor(QStringLiteral("/proc/no/such/folder/x.mp4"), QSize(64, 48)));
    // `create` accepts a path that can't be written; the failure shows only when `startWriting` is
    // called.
    ASSERT_TRUE(writer);
    auto opened = (*writer)->startWriting();
    ASSERT_FALSE(opened);
    EXPECT_EQ((*writer)->status(), MovieWriter::Status::failed);
    // After the failed start the writer still exists, and a frame handed to it must be refused.
    EXPECT_FALSE((*writer)->appendVideoFrame(QImage(64, 48, QImage::Format_RGB32), 0));
}

} // namespace
