#include "ExportProbe.h"
#include "Features/VideoEditor/Services/VideoEditorExporter.h"
#include "support/ImagePsnr.h"
#include "support/PeerSkip.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <stop_token>

namespace {

using Exporter = VideoEditorExporter;

constexpr double kAacFrame = 1024.0 / 48000;

SpeedSegment speed(double start, double end, double rate, bool enabled = true) {
    return SpeedSegment(QUuid::createUuid(), start, end - start, rate, enabled);
}

ZoomSegment zoom(double start, double duration, double level, ZoomType type = ZoomType::manual) {
    return ZoomSegment({.id = QUuid::createUuid(),
                        .startTime = start,
                        .duration = duration,
                        .zoomLevel = level,
                        .zoomCenter = {0.5, 0.5},
                        .zoomType = type,
                        .followSpeed = 0.2,
                        .focusMargin = 0.2,
                        .isEnabled = true});
}

// Zero crossings over a stretch of the sound, as a frequency.
double frequency(const std::vector<float>& sound, double from, double to) {
    const size_t a = size_t(from * 48000), b = std::min(sound.size(), size_t(to * 48000));
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        crossings += (sound[i - 1] < 0) != (sound[i] < 0);
    return crossings / 2.0 / (double(b - a) / 48000);
}

// The first sample louder than the threshold, in seconds.
double onset(const std::vector<float>& sound, double threshold = 0.05) {
    for (size_t i = 0; i < sound.size(); ++i)
        if (std::abs(sound[i]) > threshold)
            return double(i) / 48000;
    return -1;
}

double bandRms(const QString& movie, int hertz) {
    const QString text = QString::fromUtf8(run(
        QStringLiteral("ffmpeg"),
        {"-v", "info", "-i", movie, "-af",
         QStringLiteral("bandpass=f=%1:width_type=q:w=8,bandpass=f=%1:width_type=q:w=8,astats").arg(hertz),
         "-f", "null", "-"}));
    const QRegularExpression line(QStringLiteral(R"(RMS level dB: (-?[0-9.]+))"));
    double rms = -1000;
    for (auto it = line.globalMatch(text); it.hasNext();)
        rms = std::max(rms, it.next().captured(1).toDouble());
    return rms;
}

// Small movies made once: 320×180 at 30 fps. "tone" carries a 1 kHz tone, "bursts" a 1 kHz
// burst at 8 s only, "roles" a loud 440 Hz and 1 kHz tone on two tracks, "box" a white box moving
// on a known path over black.
class ZoomExportTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<TempHome> movies;
    static inline bool made = false;

    static QString movie(const QString& name) { return movies->filePath(name); }

    // The box's top-left corner at a time, in pixels.
    static QPointF boxAt(double t) { return {40 + 200 * t / 6, 30 + 100 * t / 6}; }
    static constexpr int kBox = 16;

    static void SetUpTestSuite() {
        movies = std::make_unique<TempHome>();
        const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=12"};
        // Tagged BT.709 as our recordings are, so that frames keep their matrix.
        const QStringList h264{"-c:v",       "libx264",  "-preset",          "ultrafast",   "-g",
                               "30",         "-pix_fmt", "yuv420p",          "-colorspace", "bt709",
                               "-color_trc", "bt709",    "-color_primaries", "bt709"};
        const auto withSound = [&](const QStringList& sounds, const QString& name) {
            QStringList args = picture;
            QStringList maps{"-map", "0"};
            for (int i = 0; i < sounds.size(); ++i) {
                args << "-f"
                     << "lavfi"
                     << "-i" << sounds[i];
                maps << "-map" << QString::number(i + 1);
            }
            return ffmpeg(args + maps + h264 + QStringList{"-c:a", "aac", "-b:a", "192k", movie(name)});
        };
        made = withSound({"aevalsrc=0.3*sin(2*PI*1000*t):s=48000:d=12"}, "tone.mp4") &&
               withSound({"aevalsrc='if(between(t,8,8.3),0.3*sin(2*PI*1000*t),0)':s=48000:d=12"},
                         "bursts.mp4") &&
               withSound({"aevalsrc=0.45*sin(2*PI*440*t):s=48000:d=12",
                          "aevalsrc=0.45*sin(2*PI*1000*t):s=48000:d=12"},
                         "roles.mp4") &&
               ffmpeg({"-f", "lavfi", "-i", "color=black:size=320x180:rate=30:duration=6", "-f", "lavfi",
                       "-i", QStringLiteral("color=white:size=%1x%1").arg(kBox), "-filter_complex",
                       "[0][1]overlay=x='40+200*t/6':y='30+100*t/6':shortest=1", "-c:v", "libx264", "-preset",
                       "ultrafast", "-pix_fmt", "yuv420p", movie("box.mp4")});
        // As the recorder writes a still screen: a frame every 2/3 s, the last one when it stopped
        // (frame 395, 13.17 s), lasting 1/30 s. A copy is cut short, and one's sound outlasts its
        // picture by two seconds.
        made = made &&
               ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=13.2", "-vf",
                                  "select='not(mod(n\\,20))+eq(n\\,395)'", "-fps_mode", "passthrough"} +
                      h264 + QStringList{"-movflags", "+faststart", movie("still.mp4")}) &&
               ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=4", "-f",
                                  "lavfi", "-i", "aevalsrc=0.3*sin(2*PI*440*t):s=48000:d=6"} +
                      h264 + QStringList{"-c:a", "aac", movie("long-sound.mp4")});
        // A 30 fps recording that missed three frames: 177 frames over 6 s.
        made = made && ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=6",
                                          "-vf", "select='not(eq(n\\,40)+eq(n\\,90)+eq(n\\,150))'",
                                          "-fps_mode", "passthrough"} +
                              h264 + QStringList{movie("missed.mp4")});
        if (made) {
            QFile::copy(movie("still.mp4"), movie("still-cut.mp4"));
            QFile cut(movie("still-cut.mp4"));
            made = cut.resize(cut.size() * 6 / 10);
        }
    }
    static void TearDownTestSuite() { movies.reset(); }

    void SetUp() override {
        if (!made)
            ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movies");
    }

    static Exporter::Job job(const QString& source, double start, double end) {
        Exporter::Job j = keptRangeJob(source, start, end);
        j.naturalSize = {320, 180};
        j.zoomTransitionDuration = 0.15;
        return j;
    }

    static void setSpeeds(Exporter::Job& j, const std::vector<SpeedSegment>& speeds) {
        j.speedMap = SpeedTimeMap(speeds, j.trimStart.seconds().value_or(0), j.trimEnd.seconds().value_or(0));
        j.hasSpeed = true;
    }

    TempHome out;
};

} // namespace

TEST(ZoomExportZooms, MoveOntoTheOutputTimeline) {
    // 2 s before a trim start of 4 s for 5 s: a negative start without speed changes; start 0 and
    // the scaled length of what remains with them.
    const ZoomSegment early = zoom(2, 5, 2);
    const ZoomSegment before = zoom(0.5, 1, 2);
    const ZoomSegment after = zoom(13, 1, 2);
    ZoomSegment automatic = zoom(6, 2, 2, ZoomType::auto_);
    const std::vector<ZoomSegment> zooms{early, before, after, automatic};
    VideoEditorAutoFocusEngine::CameraPaths paths;
    paths.insert(automatic.id, AutoFocusCameraPath{{4.0, QPointF(0.2, 0.2)}, {8.0, QPointF(0.8, 0.8)}});

    const auto plain = Exporter::outputZooms(zooms, paths, 4, 12, std::nullopt, 8);
    ASSERT_EQ(plain.zooms.size(), 2);
    EXPECT_DOUBLE_EQ(plain.zooms[0].startTime, -2);
    EXPECT_DOUBLE_EQ(plain.zooms[0].duration, 5);
    EXPECT_DOUBLE_EQ(plain.zooms[1].startTime, 2);
    EXPECT_EQ(plain.cameraPaths.size(), 1);
    ASSERT_FALSE(plain.cameraPaths.value(automatic.id).empty());
    EXPECT_DOUBLE_EQ(plain.cameraPaths.value(automatic.id).front().time, 0);

    // 2× over 4…6 of the source (0…2 after the trim start).
    const SpeedTimeMap map(std::vector{speed(4, 6, 2)}, 4, 12);
    const auto fast = Exporter::outputZooms(zooms, paths, 4, 12, map, map.scaledDuration());
    ASSERT_EQ(fast.zooms.size(), 2);
    EXPECT_DOUBLE_EQ(fast.zooms[0].startTime, 0);
    EXPECT_DOUBLE_EQ(fast.zooms[0].duration, 1 + 1); // 2 s at 2×, then 1 s at 1×
    EXPECT_DOUBLE_EQ(fast.zooms[1].startTime, 1);
    EXPECT_LE(fast.cameraPaths.value(automatic.id).back().time, map.scaledDuration());
}

TEST_F(ZoomExportTest, RetimingIsFrameExactAndTheSoundKeepsItsLength) {
    struct Case {
        const char* name;
        double start, end;
        std::vector<SpeedSegment> speeds;
        int frames;
        double seconds; // of output
    };
    const Case cases[] = {
        {"2x over 2-6", 0, 10, {speed(2, 6, 2)}, 240, 8},
        // Overlapping: the earlier keeps the overlap (2…4 at 2×, 4…5 at 0.5×); the disabled one is left out.
        {"overlap", 0, 10, {speed(2, 4, 2), speed(3, 5, 0.5), speed(6, 8, 2, false)}, 300, 10},
        // 0.25× from before the trim start, 8× past its end: 4 s + 6 s + 0.375 s.
        {"ends", 1, 11, {speed(0, 2, 0.25), speed(8, 12, 8)}, 311, 10.375},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exporter::Job j = job(movie("tone.mp4"), c.start, c.end);
        setSpeeds(j, c.speeds);
        const QString target = out.filePath(QStringLiteral("%1.mp4").arg(c.name));
        ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
        const Streams s = streams(target);
        EXPECT_EQ(s.frames, c.frames);
        EXPECT_EQ(s.audio, 1);
        EXPECT_NEAR(double(samples(target).size()) / 48000, c.seconds, kAacFrame);
    }
}

// A 2× span shows every other source frame; the ones between, B-frames no other frame refers to,
// are left undecoded, and every output frame still shows its own source frame, at the span's
// edges too. Source frame n is a flat grey of its own level: 16 + 7n, wrapping within 16…235.
TEST_F(ZoomExportTest, ASpedUpSpanShowsEachOfItsFramesWithTheOnesBetweenSkipped) {
    const QString source = out.filePath("b-frames.mp4");
    ASSERT_TRUE(
        ffmpeg({"-f", "lavfi", "-i", "color=black:size=320x180:rate=30:duration=10", "-vf",
                "geq=lum='16+mod(N*7\\,220)':cb=128:cr=128", "-c:v", "libx264", "-preset", "ultrafast", "-bf",
                "3", "-x264-params", "b-pyramid=none", "-g", "60", "-pix_fmt", "yuv420p", source}));
    Exporter::Job j = job(source, 0, 10);
    setSpeeds(j, {speed(2, 6, 2)});
    const QString target = out.filePath("sped-up.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
    // Each output frame's mean luma, from a 32 × 18 copy.
    const QByteArray raw =
        run(QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", target, "-vf", "scale=32:18", "-pix_fmt", "yuv420p", "-f", "rawvideo", "-"},
            nullptr, QProcess::SeparateChannels);
    constexpr int kFrameBytes = 32 * 18 * 3 / 2;
    ASSERT_EQ(raw.size(), 240 * kFrameBytes);
    int wrong = 0;
    for (int k = 0; k < 240; ++k) {
        double sum = 0;
        for (int i = 0; i < 32 * 18; ++i)
            sum += uint8_t(raw[k * kFrameBytes + i]);
        // Source frame k before the span, 60 + 2 (k − 60) in it, k + 60 after.
        const int n = k < 60 ? k : k < 120 ? 60 + 2 * (k - 60) : k + 60;
        const double expected = 16 + (n * 7) % 220;
        if (std::abs(sum / (32 * 18) - expected) > 2.5) {
            ++wrong;
            ADD_FAILURE() << "output frame " << k << " has level " << sum / (32 * 18) << ", source frame "
                          << n << "'s is " << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ZoomExportTest, ZoomedFramesMatchACropAndScaleAndTheRestMatchTheSource) {
    Exporter::Job j = job(movie("tone.mp4"), 0, 6);
    j.zooms = {zoom(1, 1.5, 2)};
    j.hasZooms = true;
    const QString target = out.filePath("zoom.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
    EXPECT_EQ(streams(target).frames, 180);

    // Frame n against the source's frame n through `filter`, by ffmpeg's own PSNR (Y, U, V).
    const auto psnr = [&](int n, const QString& filter) {
        const QString pick =
            QStringLiteral("trim=start_frame=%1:end_frame=%2,setpts=PTS-STARTPTS").arg(n).arg(n + 1);
        const QString text = QString::fromUtf8(
            run(QStringLiteral("ffmpeg"),
                {"-v", "info", "-i", target, "-i", movie("tone.mp4"), "-lavfi",
                 QStringLiteral("[0]%1[o];[1]%1,%2[r];[o][r]psnr").arg(pick, filter), "-f", "null", "-"}));
        const auto match = QRegularExpression(QStringLiteral(R"(average:([0-9.]+|inf))")).match(text);
        return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    };
    EXPECT_GE(psnr(45, QStringLiteral("crop=160:90:80:45,scale=320:180:flags=bilinear")), 32.0); // 1.5 s
    EXPECT_GE(psnr(120, QStringLiteral("null")), 38.0);                                          // 4 s
}

TEST_F(ZoomExportTest, ABackgroundAlonePadsTheMovie) {
    Exporter::Job j = job(movie("tone.mp4"), 0, 2);
    j.backgroundStyle = BackgroundStyle(BackgroundStyle::SolidColor{QColor(200, 40, 40)});
    j.backgroundPadding = 20;
    j.hasBackground = true;
    const QString target = out.filePath("padded.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
    const Streams s = streams(target);
    EXPECT_EQ(QSize(s.width, s.height), QSize(360, 220));
    EXPECT_EQ(j.pictureSize(), QSize(s.width, s.height)); // what the panel shows
    // Half size with an odd padding: the panel's size is still the file's.
    Exporter::Job odd = j;
    odd.exportSettings.dimensionPreset = ExportDimensionPreset::percent50;
    odd.backgroundPadding = 7.5;
    const QString small = out.filePath("odd.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(odd, small, {}, {}));
    const Streams o = streams(small);
    EXPECT_EQ(odd.pictureSize(), QSize(o.width, o.height));
    const QImage first = frameAt(target, out.filePath("padded.png"));
    const QColor corner = first.pixelColor(5, 5);
    EXPECT_NEAR(corner.red(), 200, 12);
    EXPECT_NEAR(corner.green(), 40, 12);
}

// A composed movie shows the source's colours whatever its matrix and range: without a background
// the frames keep the source's own matrix (an untagged movie stays BT.601, unconverted), on a
// background they are converted to BT.709 with it; a full-range source comes out in limited range.
TEST_F(ZoomExportTest, ComposedFramesKeepTheSourcesColoursInEitherMatrix) {
    const QString untagged = out.filePath("untagged.mp4");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3", "-c:v", "libx264",
                        "-preset", "ultrafast", "-pix_fmt", "yuv420p", untagged}));
    // Full range in 4:2:0 planes the decoder hands over as they are: their range still converts.
    const QString fullRange = out.filePath("full-range.mp4");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3", "-c:v", "libx264",
                        "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-color_range", "pc", fullRange}));
    struct Case {
        QString source;
        int padding;
        QString matrix; // as ffprobe names it
    };
    const Case cases[] = {
        {movie("tone.mp4"), 0, "bt709"},
        {untagged, 0, "smpte170m"},
        {untagged, 10, "bt709"},
        {fullRange, 0, "smpte170m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, padding %2")
                         .arg(QFileInfo(c.source).fileName())
                         .arg(c.padding)
                         .toStdString());
        Exporter::Job j = job(c.source, 0, 2);
        j.zooms = {zoom(1, 0.5, 2)};
        j.hasZooms = true;
        if (c.padding > 0) {
            j.backgroundStyle = BackgroundStyle(BackgroundStyle::SolidColor{QColor(40, 40, 200)});
            j.backgroundPadding = c.padding;
            j.hasBackground = true;
        }
        const QString target = out.filePath("matrix.mp4");
        QFile::remove(target);
        ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
        QString matrix;
        for (const auto& stream : probe(target).value("streams").toArray())
            if (stream.toObject().value("codec_type").toString() == "video")
                matrix = stream.toObject().value("color_space").toString();
        EXPECT_EQ(matrix, c.matrix);
        // Unzoomed at 0.5 s: the source's picture, seen through each file's own matrix.
        const QImage shown =
            frameAt(target, out.filePath("shown.png"), 0.5).copy(c.padding, c.padding, 320, 180);
        const QImage original = frameAt(c.source, out.filePath("original.png"), 0.5);
        EXPECT_GE(imagePsnr(shown, original), 32.0); // 25 dB when read in the other matrix
    }
}

TEST_F(ZoomExportTest, AnAutomaticZoomKeepsTheRecordedPointerInView) {
    Exporter::Job j = job(movie("box.mp4"), 0, 6);
    ZoomSegment automatic = zoom(0.5, 5, 2, ZoomType::auto_);
    RecordingMetadata metadata;
    metadata.captureSize = {320, 180};
    for (int i = 0; i <= 6 * 60; ++i) {
        const double t = i / 60.0;
        const QPointF centre = boxAt(t) + QPointF(kBox / 2.0, kBox / 2.0);
        metadata.mouseSamples.push_back({t, centre.x() / 320, centre.y() / 180, true});
    }
    j.zooms = {automatic};
    j.cameraPaths.insert(automatic.id, VideoEditorAutoFocusEngine::buildPath(metadata, automatic, 6));
    j.hasZooms = true;
    const QString target = out.filePath("follow.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));

    bool ok = false;
    const QByteArray gray = run(QStringLiteral("ffmpeg"),
                                {"-v", "error", "-i", target, "-f", "rawvideo", "-pix_fmt", "gray", "-"}, &ok,
                                QProcess::SeparateChannels);
    ASSERT_TRUE(ok);
    const int frameBytes = 320 * 180;
    ASSERT_EQ(gray.size() / frameBytes, 180);
    int cut = 0;
    for (int f = 15 + 6; f < 165 - 6; ++f) { // inside the zoom, its transitions left out
        const auto* px = reinterpret_cast<const uint8_t*>(gray.constData()) + ptrdiff_t(f) * frameBytes;
        int bright = 0, edge = 0;
        for (int y = 0; y < 180; ++y)
            for (int x = 0; x < 320; ++x)
                if (px[y * 320 + x] > 128) {
                    ++bright;
                    edge += x == 0 || y == 0 || x == 319 || y == 179;
                }
        // Twice the box's side at level 2, whole and away from the frame's edges.
        if (edge > 0 || bright < (2 * kBox) * (2 * kBox) * 8 / 10)
            ++cut;
    }
    EXPECT_EQ(cut, 0);
}

TEST_F(ZoomExportTest, StretchedSoundKeepsItsPitchAndMeetsThePictureAtTheLastBoundary) {
    Exporter::Job j = job(movie("tone.mp4"), 0, 10);
    setSpeeds(j, {speed(2, 6, 2)});
    const QString target = out.filePath("pitch.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
    const auto sound = samples(target);
    EXPECT_NEAR(frequency(sound, 2.2, 3.8), 1000, 20); // the 2× span: output 2…4 s

    // Four spans of other rates before the burst at 8 s of the source: 1 + 0.5 + 1 + 2 + 1 +
    // 2/3 + 1 + 1/3 = 7.5 s of output.
    Exporter::Job many = job(movie("bursts.mp4"), 0, 10);
    setSpeeds(many, {speed(1, 2, 2), speed(3, 4, 0.5), speed(5, 6, 1.5), speed(7, 8, 3)});
    const QString drifted = out.filePath("boundary.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(many, drifted, {}, {}));
    EXPECT_NEAR(onset(samples(drifted)), 7.5, 0.020);
    EXPECT_EQ(streams(drifted).frames, int(std::lround(many.speedMap->scaledDuration() * 30)));
}

TEST_F(ZoomExportTest, RoleVolumesReachTheMixInTheirRatio) {
    Exporter::Job j = job(movie("roles.mp4"), 0, 4);
    j.exportSettings.audioMode = AudioExportMode::custom;
    j.exportSettings.systemAudioVolume = 0.5f;
    j.exportSettings.microphoneAudioVolume = 2.0f;
    j.audioTrackRoles = {VideoEditorAudioTrackRole::systemAudio(), VideoEditorAudioTrackRole::microphone()};
    const QString target = out.filePath("roles.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
    EXPECT_EQ(streams(target).audio, 1);
    // 2.0 ÷ 0.5 is 12 dB; the sum peaks at 1.125 and is limited, which turns both down alike.
    EXPECT_NEAR(bandRms(target, 1000) - bandRms(target, 440), 12.04, 1.0);
    EXPECT_LE(peakDbfs(target), -0.1);

    // Muted: no sound at all.
    j.exportSettings.audioMode = AudioExportMode::mute;
    const QString silent = out.filePath("muted.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, silent, {}, {}));
    EXPECT_EQ(streams(silent).audio, 0);
}

TEST_F(ZoomExportTest, AFailedOrCancelledExportLeavesTheDestinationAsItWas) {
    ASSERT_TRUE(ffmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac", out.filePath("sound.m4a")}));
    struct Case {
        const char* name;
        QString source;
        bool cancelled;
        Exporter::ExportError::Kind kind;
        double end = 2;
    };
    const Case cases[] = {
        {"no picture", out.filePath("sound.m4a"), false, Exporter::ExportError::Kind::exportFailed},
        {"cancelled", movie("tone.mp4"), true, Exporter::ExportError::Kind::cancelled},
        // A movie of no length leaves nothing to keep.
        {"zero length", movie("tone.mp4"), false, Exporter::ExportError::Kind::exportFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir dir(out.filePath(c.name));
        ASSERT_TRUE(dir.mkpath("."));
        QFile existing(dir.filePath("movie.mp4"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("the user's file");
        existing.close();
        Exporter::Job j = job(c.source, 0, c.end);
        j.zooms = {zoom(0.5, 1, 2)};
        j.hasZooms = true;
        std::stop_source stop;
        if (c.cancelled)
            stop.request_stop();
        const auto result = Exporter::exportSynchronously(j, dir.filePath("movie.mp4"), {}, stop.get_token());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"movie.mp4"});
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), QByteArray("the user's file"));
    }
}

TEST_F(ZoomExportTest, CustomVolumesWithoutSoundGiveAMovieWithoutSound) {
    Exporter::Job j = job(movie("box.mp4"), 0, 2);
    j.exportSettings.audioMode = AudioExportMode::custom;
    j.exportSettings.audioVolume = 1.5f;
    const QString target = out.filePath("silent.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
    const Streams s = streams(target);
    EXPECT_EQ(s.frames, 60);
    EXPECT_EQ(s.audio, 0);
}

TEST_F(ZoomExportTest, AStillRecordingExportsWholeAndOnlyAPictureCutShortFails) {
    // 21 frames over 13.2 s. A zoom or a speed change moves between them: frames at the capture
    // rate, never below 30 a second. A background alone keeps the average rate's frame,
    // round(60000 × 22 ÷ 35) ÷ 60000 s.
    Exporter::Job j = job(movie("still.mp4"), 0, 13.2);
    j.zooms = {zoom(1, 2, 2)};
    j.hasZooms = true;
    Exporter::Job at60 = j;
    at60.captureFramesPerSecond = 60;
    Exporter::Job at10 = j;
    at10.captureFramesPerSecond = 10;
    Exporter::Job sped = job(movie("still.mp4"), 0, 13.2);
    setSpeeds(sped, {speed(2, 4.2, 2)}); // 13.2 − 1.1 s
    Exporter::Job framed = job(movie("still.mp4"), 0, 13.2);
    framed.backgroundStyle = BackgroundStyle(BackgroundStyle::SolidColor{QColor(200, 40, 40)});
    framed.backgroundPadding = 10;
    framed.hasBackground = true;
    const struct {
        const char* name;
        const Exporter::Job& job;
        int frames;
    } cases[] = {
        {"zoom", j, 396},
        {"zoom at a capture rate of 60", at60, 792},
        {"zoom at a capture rate of 10", at10, 396},
        {"speed", sped, 363},
        {"background", framed, int(std::lround(13.2 / (std::round(60000.0 * 22 / 35) / 60000)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto done = Exporter::exportSynchronously(c.job, out.filePath("rate.mp4"), {}, {});
        ASSERT_TRUE(done) << done.error().detail.toStdString();
        EXPECT_EQ(streams(out.filePath("rate.mp4")).frames, c.frames);
    }
    const QString target = out.filePath("still.mp4");
    const auto done = Exporter::exportSynchronously(j, target, {}, {});
    ASSERT_TRUE(done) << done.error().detail.toStdString();
    const int frames = streams(target).frames;
    // The movie ends on the source's last picture, not on the one before it.
    bool ok = false;
    const QString lastFrame = QStringLiteral("select=eq(n\\,%1)").arg(frames - 1);
    run(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-i", target, "-vf", lastFrame, "-frames:v", "1",
         out.filePath("ours-last.png")},
        &ok);
    ASSERT_TRUE(ok);
    const QImage ours(out.filePath("ours-last.png"));
    const double toLast = imagePsnr(ours, frameAt(movie("still.mp4"), out.filePath("last.png"), 13.15));
    EXPECT_GE(toLast, 35.0);
    EXPECT_LT(imagePsnr(ours, frameAt(movie("still.mp4"), out.filePath("before.png"), 12.6)), toLast);

    // A sound that runs on past the picture is no damage.
    Exporter::Job longer = job(movie("long-sound.mp4"), 0, 6);
    longer.zooms = {zoom(1, 1, 2)};
    longer.hasZooms = true;
    const auto whole = Exporter::exportSynchronously(longer, out.filePath("long.mp4"), {}, {});
    EXPECT_TRUE(whole) << whole.error().detail.toStdString();

    // A picture truly cut short inside the kept range still fails, with and without zooms.
    for (const bool zoomed : {true, false}) {
        SCOPED_TRACE(zoomed ? "zoomed" : "plain");
        Exporter::Job cut = job(movie("still-cut.mp4"), 0, 13.2);
        if (zoomed) {
            cut.zooms = j.zooms;
            cut.hasZooms = true;
        }
        const auto failed = Exporter::exportSynchronously(cut, out.filePath("cut.mp4"), {}, {});
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, Exporter::ExportError::Kind::exportFailed);
        EXPECT_TRUE(failed.error().detail.contains("truncated")) << failed.error().detail.toStdString();
    }
}

TEST_F(ZoomExportTest, AFewMissedFramesKeepTheDeclaredRateAndEveryFrameItsPlace) {
    Exporter::Job j = job(movie("missed.mp4"), 0, 6);
    j.zooms = {zoom(0.5, 1, 2)};
    j.hasZooms = true;
    const QString target = out.filePath("missed.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
    EXPECT_EQ(streams(target).frames, 180); // 30 a second, not the average's 29.5
    // Past the zoom, the frame at 4 s is the source's frame at 4 s, not one a little later.
    const QImage ours = frameAt(target, out.filePath("ours-4s.png"), 4.0);
    const double same = imagePsnr(ours, frameAt(movie("missed.mp4"), out.filePath("theirs-4s.png"), 4.0));
    EXPECT_GE(same, 32.0);
    EXPECT_GT(same,
              imagePsnr(ours, frameAt(movie("missed.mp4"), out.filePath("later.png"), 4.0 + 1.0 / 30)) + 3)
        << "the frame after it";
}

namespace {

// A Matroska copy of `from` whose track header says each frame lasts `nanoseconds`, or says
// nothing of it (none).
bool withFrameLength(const QString& from, const QString& to, std::optional<quint32> nanoseconds) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    // The DefaultDuration element, as ffmpeg writes it: its id, a length of 4, the value.
    const qsizetype at = bytes.indexOf(QByteArray("\x23\xe3\x83\x84", 4));
    if (at < 0)
        return false;
    if (nanoseconds) {
        for (int b = 0; b < 4; ++b)
            bytes[at + 4 + b] = char((*nanoseconds >> (24 - 8 * b)) & 0xff);
    } else {
        bytes[at + 2] = char(0x84); // an element no reader knows, skipped
    }
    QFile out(to);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

} // namespace

// A zoom on a movie of a regular rate keeps its rate, frame for frame; a header whose rate is
// missing, zero or absurd gives way to the recording's stored rate, else the movie's own frames.
TEST_F(ZoomExportTest, ZoomsKeepARegularRateAndBadHeadersFallBack) {
    const auto make = [&](const QString& name, const QString& rate, double seconds) {
        return ffmpeg({"-f", "lavfi", "-i",
                       QStringLiteral("testsrc2=size=320x180:rate=%1:duration=%2").arg(rate).arg(seconds),
                       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", out.filePath(name)});
    };
    ASSERT_TRUE(make("25.mp4", "25", 2) && make("24.mp4", "24000/1001", 2) && make("25.mkv", "25", 0.4) &&
                make("one.mkv", "25", 0.04) && make("20.mp4", "20", 2) && make("15.mp4", "15", 2) &&
                make("12.5.mp4", "25/2", 2) && make("20.mkv", "20", 2));
    ASSERT_TRUE(withFrameLength(out.filePath("25.mkv"), out.filePath("absurd.mkv"), 1));
    ASSERT_TRUE(withFrameLength(out.filePath("one.mkv"), out.filePath("missing.mkv"), std::nullopt));
    ASSERT_TRUE(withFrameLength(out.filePath("one.mkv"), out.filePath("zero.mkv"), 0));
    struct Case {
        const char* name;
        QString source;
        double seconds;
        int storedRate;
        double rate;             // of the output
        bool ownPictures = true; // at the source's own rate: no picture shows twice
    } const cases[] = {
        {"25 fps", out.filePath("25.mp4"), 2, 0, 25},
        {"25 fps recorded at 60", out.filePath("25.mp4"), 2, 60, 25},
        {"20 fps", out.filePath("20.mp4"), 2, 0, 20},
        {"20 fps recorded at 20", out.filePath("20.mp4"), 2, 20, 20},
        {"20 fps in Matroska's milliseconds", out.filePath("20.mkv"), 2, 0, 20},
        {"15 fps", out.filePath("15.mp4"), 2, 0, 15},
        {"12.5 fps", out.filePath("12.5.mp4"), 2, 0, 12.5},
        {"23.976 fps", out.filePath("24.mp4"), 2, 0, 24000.0 / 1001},
        {"30000 fps in the header", out.filePath("absurd.mkv"), 0.4, 0, 25},
        {"30000 fps in the header, recorded at 50", out.filePath("absurd.mkv"), 0.4, 50, 50, false},
        {"no rate in the header", out.filePath("missing.mkv"), 0.04, 0, 25},
        {"no rate in the header, recorded at 50", out.filePath("missing.mkv"), 0.04, 50, 50, false},
        {"a zero rate in the header", out.filePath("zero.mkv"), 0.04, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exporter::Job j = job(c.source, 0, c.seconds);
        j.zooms = {zoom(0, c.seconds, 2)};
        j.hasZooms = true;
        j.captureFramesPerSecond = c.storedRate;
        const QString target = out.filePath("timed.mp4");
        const auto done = Exporter::exportSynchronously(j, target, {}, {});
        ASSERT_TRUE(done) << done.error().detail.toStdString();
        const std::vector<double> times = frameTimes(target);
        ASSERT_EQ(int(times.size()), int(std::lround(c.seconds * c.rate)));
        for (size_t k = 0; k < times.size(); ++k)
            ASSERT_NEAR(times[k] - times[0], double(k) / c.rate, 0.0015) << "frame " << k;
        // Every frame a picture of its own: the source's pictures all differ.
        const QList<QByteArray> sums =
            run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", target, "-map", "0:v", "-f", "framemd5", "-"},
                nullptr, QProcess::SeparateChannels)
                .split('\n');
        QByteArray last;
        int repeated = 0;
        for (const QByteArray& line : sums) {
            if (line.startsWith('#') || line.trimmed().isEmpty())
                continue;
            const QByteArray sum = line.split(',').last().trimmed();
            repeated += sum == last;
            last = sum;
        }
        if (c.ownPictures) {
            EXPECT_EQ(repeated, 0);
        }
        // The writer's own rate, which a one-frame movie's times cannot show.
        const QString stated = statedRate(target);
        const QStringList parts = stated.split(u'/');
        ASSERT_EQ(parts.size(), 2) << stated.toStdString();
        const double written = parts[0].toDouble() / parts[1].toDouble();
        EXPECT_GT(written, 0);
        EXPECT_LE(written, 240);
        if (times.size() > 1) {
            EXPECT_NEAR(written, c.rate, 0.01) << stated.toStdString();
        }
    }
}

namespace {

// Each frame's number as its picture carries it: its top half at 16 + 6 × (n mod 32), its bottom
// half at 16 + 6 × (n ÷ 32), read in limited range through an 8 × 8 average in the middle of each
// half (a zoom of the middle, or a background's padding, keeps both halves there).
std::vector<int> frameNumbers(const QString& movie) {
    bool ok = false;
    const QByteArray raw = run(QStringLiteral("ffmpeg"),
                               {"-v", "error", "-i", movie, "-map", "0:v:0", "-fps_mode", "passthrough",
                                "-vf", "scale=8:8:flags=area,format=yuv420p", "-f", "rawvideo", "-"},
                               &ok, QProcess::SeparateChannels);
    std::vector<int> numbers;
    if (!ok)
        return numbers;
    constexpr qsizetype kFrameBytes = 64 + 2 * 16; // 4:2:0
    const auto level = [&](qsizetype frame, int row) {
        int sum = 0;
        for (int x = 2; x < 6; ++x)
            sum += uint8_t(raw[frame * kFrameBytes + row * 8 + x]);
        return int(std::lround((sum / 4.0 - 16) / 6));
    };
    for (qsizetype frame = 0; frame < raw.size() / kFrameBytes; ++frame)
        numbers.push_back(level(frame, 5) * 32 + level(frame, 2));
    return numbers;
}

} // namespace

// A recording at 60 a second that missed frames here and there (52 on average, its header's
// nominal rate 60/1): every export keeps the nominal rate, and each output frame shows the source
// frame on screen at its moment, with or without the rate the recorder stored beside it.
TEST_F(ZoomExportTest, AnUnevenRecordingKeepsItsNominalRateAndEachFrameItsMoment) {
    const QString source = out.filePath("uneven.mp4");
    ASSERT_TRUE(ffmpeg(
        {"-f", "lavfi", "-i",
         "nullsrc=s=320x180:r=60:d=6,geq=lum='if(lt(Y\\,H/2)\\,16+6*mod(N\\,32)\\,16+6*floor(N/"
         "32))':cb=128:cr=128",
         "-vf",
         "select='not(eq(mod(n*7\\,60)\\,3)+eq(mod(n*11\\,60)\\,5)+eq(mod(n*13\\,60)\\,7)+eq(mod(n*17\\,60)"
         "\\,9)+"
         "eq(mod(n*19\\,60)\\,11)+eq(mod(n*23\\,60)\\,13)+eq(mod(n*29\\,60)\\,17)+eq(mod(n*31\\,60)\\,19))'",
         "-fps_mode", "passthrough", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
         source}));
    const std::vector<double> sourceTimes = frameTimes(source);
    const std::vector<int> sourceNumbers = frameNumbers(source);
    ASSERT_EQ(sourceTimes.size(), sourceNumbers.size());
    ASSERT_NEAR(double(sourceTimes.size()) / 6, 52, 1) << "the source's average rate";
    for (size_t i = 0; i < sourceTimes.size(); ++i)
        ASSERT_NEAR(sourceTimes[i], sourceNumbers[i] / 60.0, 0.001) << "source frame " << i;

    constexpr double start = 0.5, end = 5.5;
    const auto zoomed = [&](int storedRate) {
        Exporter::Job j = job(source, start, end);
        j.zooms = {zoom(1, 3, 2)};
        j.hasZooms = true;
        j.captureFramesPerSecond = storedRate;
        return j;
    };
    Exporter::Job framed = job(source, start, end);
    framed.backgroundStyle = BackgroundStyle(BackgroundStyle::SolidColor{QColor(200, 40, 40)});
    framed.backgroundPadding = 10;
    framed.hasBackground = true;
    const struct {
        const char* name;
        Exporter::Job job;
        bool evenSteps; // composed: a frame every 1/60 s
    } cases[] = {
        {"zoomed, without the recorder's metadata", zoomed(0), true},
        {"zoomed, recorded at 60", zoomed(60), true},
        {"on a background, without the recorder's metadata", framed, true},
        {"trimmed only", job(source, start, end), false},
    };
    // Each row on its own: one that fails still leaves the others to be seen.
    const auto check = [&](const Exporter::Job& exported, bool evenSteps) {
        const QString target = out.filePath("uneven-out.mp4");
        const auto done = Exporter::exportSynchronously(exported, target, {}, {});
        ASSERT_TRUE(done) << done.error().detail.toStdString();
        EXPECT_EQ(statedRate(target).toStdString(), "60/1");
        const std::vector<double> times = frameTimes(target);
        const std::vector<int> numbers = frameNumbers(target);
        ASSERT_EQ(times.size(), numbers.size());
        if (evenSteps) {
            EXPECT_EQ(times.size(), 300u);
        }
        // Each output frame shows the last source frame at or before its moment…
        size_t latest = 0;
        for (size_t k = 0; k < times.size(); ++k) {
            const double at = times[k] - times[0] + start;
            while (latest + 1 < sourceTimes.size() && sourceTimes[latest + 1] <= at + 0.001)
                ++latest;
            ASSERT_EQ(numbers[k], sourceNumbers[latest]) << "output frame " << k << " at " << at << " s";
        }
        // …and each source frame of the kept range is shown from its own moment on.
        for (size_t i = 0; i < sourceTimes.size(); ++i) {
            if (sourceTimes[i] < start || sourceTimes[i] >= end)
                continue;
            const auto shown = std::ranges::find(numbers, sourceNumbers[i]);
            ASSERT_NE(shown, numbers.end()) << "source frame " << sourceNumbers[i] << " is missing";
            EXPECT_NEAR(times[size_t(shown - numbers.begin())] - times[0] + start, sourceTimes[i], 0.001)
                << "source frame " << sourceNumbers[i];
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        check(c.job, c.evenSteps);
    }
}
