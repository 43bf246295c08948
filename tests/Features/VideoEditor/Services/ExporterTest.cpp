#include "ExportProbe.h"
#include "Features/VideoEditor/Document/VideoEditorSizeEstimate.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Features/VideoEditor/Services/VideoEditorExporter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeVideoEditorPlayer.h"
#include "support/ImagePsnr.h"
#include "support/PeerSkip.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utime.h>

namespace {

using Exporter = VideoEditorExporter;

// A screen's movie as the size estimate's tests encode it: sharp text in few bits.
QStringList screenEncoding() {
    return {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-g", "60", "-pix_fmt", "yuv420p"};
}

QByteArray digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList leftovers(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Writes a quarter turn into the one track header's display matrix (this ffmpeg cannot).
bool turnQuarter(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    const qsizetype box = bytes.indexOf("tkhd") - 4;
    if (box < 0 || bytes.at(box + 8) != 0)
        return false;
    const quint32 matrix[9] = {0, 0x10000, 0, 0xffff0000, 0, 0, 180u << 16, 0, 0x40000000};
    for (int i = 0; i < 9; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[box + 48 + i * 4 + b] = char((matrix[i] >> (24 - 8 * b)) & 0xff);
    return f.seek(0) && f.write(bytes) == bytes.size();
}

// Movies made once for the whole suite: 30 fps with a key frame every 2 s, two loud tones on two
// tracks (their plain sum would clip), a rotated clip, an odd-sized QuickTime clip, a still
// screen's recording and a truncated copy of the first.
class ExporterTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<TempHome> movies;
    static inline bool made = false;

    static QString movie(const QString& name) { return movies->filePath(name); }

    static void SetUpTestSuite() {
        movies = std::make_unique<TempHome>();
        const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=14"};
        const QStringList tones{"-f", "lavfi", "-i", "aevalsrc=0.9*sin(2*PI*440*t):s=48000:d=14",
                                "-f", "lavfi", "-i", "aevalsrc=0.9*sin(2*PI*660*t):s=48000:d=14"};
        const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-g", "60", "-pix_fmt", "yuv420p"};
        made = ffmpeg(picture + tones + QStringList{"-map", "0", "-map", "1", "-map", "2"} + h264 +
                      QStringList{"-c:a", "aac", "-movflags", "+faststart", movie("two-tracks.mp4")}) &&
               ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=4"} + h264 +
                      QStringList{movie("rotated.mp4")}) &&
               turnQuarter(movie("rotated.mp4")) &&
               ffmpeg(QStringList{"-f", "lavfi", "-i",
                                  "testsrc2=size=642x362:rate=30:duration=4,format=yuv444p,crop=641:361:0:0",
                                  "-f", "lavfi", "-i", "aevalsrc=0.2*sin(2*PI*440*t):s=48000:d=4"} +
                      h264 + QStringList{"-pix_fmt", "yuv444p", "-c:a", "aac", movie("odd.mov")});
        // Half a second without frames after the first second; the sound ends after two seconds.
        made = made &&
               ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=4", "-f",
                                  "lavfi", "-i", "aevalsrc=0.2*sin(2*PI*440*t):s=48000:d=2", "-vf",
                                  "setpts=if(lt(N\\,30)\\,N/30\\,N/30+0.5)/TB", "-fps_mode", "passthrough"} +
                      h264 + QStringList{"-c:a", "aac", movie("gap.mp4")});
        // As the recorder writes a still screen, with its sound: a frame every 2/3 s, the last one
        // when it stopped (frame 395, 13.17 s), lasting 1/30 s.
        made = made &&
               ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=13.2", "-f",
                                  "lavfi", "-i", "aevalsrc=0.2*sin(2*PI*440*t):s=48000:d=13.2", "-vf",
                                  "select='not(mod(n\\,20))+eq(n\\,395)'", "-fps_mode", "passthrough"} +
                      h264 + QStringList{"-c:a", "aac", movie("still.mp4")});
        if (made) {
            QFile::copy(movie("two-tracks.mp4"), movie("truncated.mp4"));
            QFile f(movie("truncated.mp4"));
            f.resize(f.size() * 6 / 10);
        }
    }
    static void TearDownTestSuite() { movies.reset(); }

    void SetUp() override {
        if (!made)
            ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movies");
    }

    static Exporter::Job job(const QString& source, double start, double end) {
        return keptRangeJob(source, start, end);
    }

    TempHome out;
};

} // namespace

TEST_F(ExporterTest, KeptRangeIsFrameExactAndTheTwoTracksMixWithoutClipping) {
    Exporter::Job j = job(movie("two-tracks.mp4"), 2.0, 12.0);
    j.naturalSize = {640, 360};
    const QString target = out.filePath("clip.mp4");
    std::vector<double> progress;
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, [&](double p) { progress.push_back(p); }, {}));

    const Streams s = streams(target);
    EXPECT_EQ(s.frames, 300);
    EXPECT_EQ(s.audio, 1);
    EXPECT_EQ(QSize(s.width, s.height), QSize(640, 360));
    const double psnr = imagePsnr(frameAt(target, movies->filePath("ours.png")),
                                  frameAt(movie("two-tracks.mp4"), movies->filePath("source.png"), 2.0));
    EXPECT_GE(psnr, 40.0);
    // The frame before is a different picture: the first frame is the one at 2.0 s, not near it.
    EXPECT_LT(imagePsnr(QImage(movies->filePath("ours.png")),
                        frameAt(movie("two-tracks.mp4"), movies->filePath("before.png"), 1.9)),
              psnr);
    EXPECT_LE(peakDbfs(target), -0.1);
    EXPECT_GT(peakDbfs(target), -3.0); // limited, not turned down
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::ranges::is_sorted(progress));
    EXPECT_EQ(leftovers(out.filePath(".")), QStringList{"clip.mp4"});
}

TEST_F(ExporterTest, SizeAudioAndContainerFollowTheSettingsAndTheSource) {
    struct Case {
        QString source;
        ExportDimensionPreset preset;
        AudioExportMode audio;
        QString output;
        QSize size;
        int audioStreams;
        QString brand;
    };
    const Case cases[] = {
        {"two-tracks.mp4",
         ExportDimensionPreset::percent50,
         AudioExportMode::mute,
         "half.mp4",
         {320, 180},
         0,
         "isom"},
        // The container follows the source, not the name asked for.
        {"odd.mov", ExportDimensionPreset::original, AudioExportMode::keep, "odd.mp4", {642, 362}, 1, "qt"},
        // Upright, its size the displayed one.
        {"rotated.mp4",
         ExportDimensionPreset::original,
         AudioExportMode::keep,
         "upright.mp4",
         {180, 320},
         0,
         "isom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        Exporter::Job j = job(movie(c.source), 0.5, 3.5);
        const Streams source = streams(movie(c.source));
        j.naturalSize = QSizeF(source.width, source.height);
        if (c.source == "rotated.mp4")
            j.naturalSize.transpose();
        j.exportSettings.dimensionPreset = c.preset;
        j.exportSettings.audioMode = c.audio;
        const QString target = out.filePath(c.output);
        ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
        const Streams s = streams(target);
        EXPECT_EQ(QSize(s.width, s.height), c.size);
        EXPECT_EQ(s.audio, c.audioStreams);
        EXPECT_EQ(s.brand, c.brand);
        EXPECT_EQ(s.frames, 90);
        EXPECT_TRUE(s.rotation.isEmpty() || s.rotation == "0") << s.rotation.toStdString();
    }
}

TEST_F(ExporterTest, ReplacingKeepsTheOriginalWhole) {
    const QString original = out.filePath("clip.mp4");
    QFile::copy(movie("two-tracks.mp4"), original);
    const QByteArray before = digest(original);

    // A damaged source inside the kept range: nothing changes.
    Exporter::Job damaged = job(movie("truncated.mp4"), 1.0, 13.0);
    damaged.originalURL = QUrl::fromLocalFile(original);
    const auto failed = Exporter::exportSynchronously(damaged, original, {}, {});
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, Exporter::ExportError::Kind::exportFailed);
    EXPECT_EQ(digest(original), before);
    EXPECT_EQ(leftovers(out.filePath(".")), QStringList{"clip.mp4"});

    // Cancelled midway: nothing changes either.
    std::stop_source stop;
    const auto cancelled = Exporter::exportSynchronously(
        job(original, 0, 12), original,
        [&](double p) {
            if (p > 0.2)
                stop.request_stop();
        },
        stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind, Exporter::ExportError::Kind::cancelled);
    EXPECT_EQ(digest(original), before);
    EXPECT_EQ(leftovers(out.filePath(".")), QStringList{"clip.mp4"});

    // A partial file a killed export left an hour ago goes; a fresh one and other hidden files stay.
    const QString stale = out.filePath(".clip.0123456789ab.partial.mp4");
    const QString fresh = out.filePath(".clip.ba9876543210.partial.mp4");
    const QString foreign = out.filePath(".clip.mp4.backup");
    for (const QString& path : {stale, fresh, foreign}) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    const struct utimbuf old { time(nullptr) - 7200, time(nullptr) - 7200 };
    ::utime(QFile::encodeName(stale).constData(), &old);

    ASSERT_TRUE(Exporter::exportSynchronously(job(original, 2, 4), original, {}, {}));
    EXPECT_EQ(streams(original).frames, 60);
    QStringList expected{".clip.ba9876543210.partial.mp4", ".clip.mp4.backup", "clip.mp4"};
    EXPECT_EQ(leftovers(out.filePath(".")), expected);
}

TEST_F(ExporterTest, ReadOnlyFolderGivesAPermissionError) {
    // Root writes into any folder whose mode forbids it, but not into /sys.
    const bool root = ::geteuid() == 0;
    const QString folder = root ? QStringLiteral("/sys") : out.filePath("locked");
    if (!root) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0555);
    }
    const auto result =
        Exporter::exportSynchronously(job(movie("odd.mov"), 0, 1), folder + "/odd.mov", {}, {});
    if (!root)
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isPermissionDenied()) << result.error().detail.toStdString();
}

TEST(VideoEditorExporter, PipelineFollowsTheEditsThatNeedCompositing) {
    struct Case {
        bool zoom, background, speed;
        AudioExportMode audio;
        Exporter::Pipeline expected;
    };
    using P = Exporter::Pipeline;
    const Case cases[] = {
        {false, false, false, AudioExportMode::keep, P::standard},
        {false, false, false, AudioExportMode::mute, P::videoOnly},
        {false, false, false, AudioExportMode::custom, P::zoom},
        {true, false, false, AudioExportMode::mute, P::zoom},
        {false, true, false, AudioExportMode::keep, P::zoom},
        {false, false, true, AudioExportMode::keep, P::zoom},
    };
    for (const Case& c : cases) {
        Exporter::Job j;
        j.hasZooms = c.zoom;
        j.hasBackground = c.background;
        j.hasSpeed = c.speed;
        j.exportSettings.audioMode = c.audio;
        EXPECT_EQ(j.pipeline(), c.expected);
    }
}

TEST(VideoEditorExporter, CopyNameKeepsEveryDotButTheLast) {
    EXPECT_EQ(Exporter::generateCopyFilename(QUrl::fromLocalFile("/m/clip.mov")), "clip_trimmed.mov");
    EXPECT_EQ(Exporter::generateCopyFilename(QUrl::fromLocalFile("/m/archive.tar.mov")),
              "archive.tar_trimmed.mov");
    EXPECT_EQ(Exporter::generateCopyFilename(QUrl::fromLocalFile("/m/clip.mp4"), false), "clip_edited.mp4");
    EXPECT_EQ(Exporter::outputContainer("MOV"), MovieWriterSettings::Container::mov);
    EXPECT_EQ(Exporter::outputContainer("m4v"), MovieWriterSettings::Container::mp4);
}

namespace {

// A document of `path` with a silent player, no recording metadata and no stored defaults.
std::unique_ptr<VideoEditorState> document(const QString& path, UserDefaults& defaults) {
    VideoEditorState::Dependencies deps;
    deps.url = QUrl::fromLocalFile(path);
    deps.makePlayer = [](const QUrl&) { return std::make_unique<FakeVideoEditorPlayer>(); };
    deps.defaults = &defaults;
    deps.loadRecordingMetadata = [](const QUrl&) { return std::optional<RecordingMetadata>(); };
    deps.moveMetadataAssociation = [](const QUrl&, const QUrl&) -> std::expected<void, QString> {
        return {};
    };
    deps.backgroundImages = VideoEditorBackgroundImages::Dependencies{
        [](const QUrl&, auto done) { done(std::nullopt); },
        [](const QImage& image, double) { return std::optional(image); }};
    return std::make_unique<VideoEditorState>(std::move(deps));
}

} // namespace

TEST_F(ExporterTest, EditsMadeWhileExportingDoNotReachTheFile) {
    UserDefaults defaults{QString()};
    const auto made = document(movie("odd.mov"), defaults);
    VideoEditorState& state = *made;
    state.setMediaFacts(MediaTime::fromSeconds(4), {641, 361}, {});
    state.setTrimStart(MediaTime::fromSeconds(1), false);
    state.setTrimEnd(MediaTime::fromSeconds(3), false);
    // A padded background and 2× over 1…2 s: 0.5 s + 1 s of output.
    state.setBackgroundStyle(BackgroundStyle(BackgroundStyle::SolidColor{QColor(30, 90, 200)}));
    state.setBackgroundPadding(20);
    ASSERT_TRUE(state.addSpeed(1, 2, 2));

    const QString target = out.filePath("copy.mov");
    auto task = Exporter::exportTrimmed(state.exportJob(), QUrl::fromLocalFile(target), {});
    // Straight after the start, while the worker runs.
    state.setTrimEnd(MediaTime::fromSeconds(1.5), false);
    ExportSettings muted = state.exportSettings();
    muted.audioMode = AudioExportMode::mute;
    state.updateExportSettings(muted);
    state.setBackgroundPadding(0);
    state.removeAllSpeeds();
    ASSERT_TRUE(QCoro::waitFor(std::move(task)));
    const Streams s = streams(target);
    EXPECT_EQ(s.frames, 45);
    EXPECT_EQ(s.audio, 1);
    EXPECT_GE(s.width, 641 + 40);
}

// Run by the test below in a process of its own: replaces the movie it is given and stops for
// good midway, to be killed there.
TEST_F(ExporterTest, DISABLED_ExportHelperStopsMidway) {
    const QString target = qEnvironmentVariable("ZR_EXPORT_HELPER_TARGET");
    ASSERT_FALSE(target.isEmpty());
    (void)Exporter::exportSynchronously(job(target, 0, 12), target,
                                        [](double p) {
                                            if (p < 0.3)
                                                return;
                                            std::printf("midway\n");
                                            std::fflush(stdout);
                                            for (;;)
                                                std::this_thread::sleep_for(std::chrono::seconds(1));
                                        },
                                        {});
}

TEST_F(ExporterTest, KilledExportLeavesTheOriginalAndTheNextExportClearsItsPartialFile) {
    const QString original = out.filePath("clip.mp4");
    QFile::copy(movie("two-tracks.mp4"), original);
    const QByteArray before = digest(original);

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZR_EXPORT_HELPER_TARGET", original);
    helper.setProcessEnvironment(env);
    helper.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=ExporterTest.DISABLED_ExportHelperStopsMidway"});
    QByteArray said;
    const bool midway = waitUntil(
        [&] {
            said += helper.readAllStandardOutput();
            return said.contains("midway") || helper.state() == QProcess::NotRunning;
        },
        120000);
    ASSERT_TRUE(midway && said.contains("midway")) << said.toStdString();
    helper.kill();
    helper.waitForFinished(10000);

    EXPECT_EQ(digest(original), before);
    QStringList left = leftovers(out.filePath("."));
    left.removeAll("clip.mp4");
    ASSERT_FALSE(left.isEmpty()) << "the killed export left no partial file";
    for (const QString& name : left) {
        EXPECT_TRUE(name.startsWith(".clip.") && name.contains(".partial.")) << name.toStdString();
        const struct utimbuf old { time(nullptr) - 7200, time(nullptr) - 7200 };
        ::utime(QFile::encodeName(out.filePath(name)).constData(), &old);
    }
    ASSERT_TRUE(
        Exporter::exportSynchronously(job(movie("odd.mov"), 0, 1), out.filePath("other.mov"), {}, {}));
    EXPECT_EQ(leftovers(out.filePath(".")), (QStringList{"clip.mp4", "other.mov"}));
}

TEST_F(ExporterTest, GapsShortSoundAndLateDamageKeepTheirPlace) {
    // Frames keep their times across the gap; the sound is silence to the video's end.
    const QString gap = out.filePath("gap.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(job(movie("gap.mp4"), 0, 3), gap, {}, {}));
    EXPECT_EQ(streams(gap).frames, 75);
    const QString times =
        QString::fromUtf8(run("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                          "frame=pts_time", "-of", "csv=p=0", gap}));
    QList<double> pts;
    for (const QString& line : times.split(u'\n'))
        if (const double t = line.section(u',', 0, 0).toDouble(); !line.trimmed().isEmpty())
            pts << t;
    ASSERT_EQ(pts.size(), 75);
    EXPECT_NEAR(pts[29], 29.0 / 30, 0.002);
    EXPECT_NEAR(pts[30], 1.5, 0.002);
    const double audioSeconds = run("ffprobe", {"-v", "error", "-select_streams", "a", "-show_entries",
                                                "stream=duration", "-of", "csv=p=0", gap})
                                    .trimmed()
                                    .toDouble();
    EXPECT_NEAR(audioSeconds, 3.0, 0.1); // within the encoder's last frame

    // Damage past the kept range costs nothing.
    const QString early = out.filePath("early.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(job(movie("truncated.mp4"), 0, 3), early, {}, {}));
    EXPECT_EQ(streams(early).frames, 90);
}

TEST_F(ExporterTest, ARatioPresetPutsThePictureInItsContentRectangleOnBlack) {
    Exporter::Job j = job(movie("two-tracks.mp4"), 1, 2);
    j.naturalSize = {640, 360};
    j.exportSettings.dimensionPreset = ExportDimensionPreset::ratio1x1;
    j.exportSettings.audioMode = AudioExportMode::mute;
    const QSizeF size = j.exportSettings.exportSize(j.naturalSize);
    const QRect content = j.exportSettings.videoContentRect(j.naturalSize).toRect();
    ASSERT_LT(content.height(), int(size.height())); // bars above and below
    const QString target = out.filePath("square.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
    const QImage frame = frameAt(target, movies->filePath("square.png"));
    ASSERT_EQ(frame.size(), size.toSize());
    const auto isBlack = [](QRgb p) { return qRed(p) < 24 && qGreen(p) < 24 && qBlue(p) < 24; };
    const int middle = frame.width() / 2;
    EXPECT_TRUE(isBlack(frame.pixel(middle, content.top() / 2)));
    EXPECT_TRUE(isBlack(frame.pixel(middle, (content.bottom() + frame.height()) / 2)));
    // testsrc2's picture is bright over most of the rectangle.
    int lit = 0;
    for (int x = content.left() + 4; x < content.right() - 4; x += 8)
        lit += isBlack(frame.pixel(x, content.center().y())) ? 0 : 1;
    EXPECT_GT(lit, (content.width() / 8) / 2);
    EXPECT_EQ(streams(target).audio, 0);
}

// Picture and sound of a trimmed export end together, at the kept length: the last frame lasts
// until then, the sound is cut there (give or take one AAC frame of 1024 samples).
TEST_F(ExporterTest, TrimmedSoundEndsWithItsPicture) {
    struct Case {
        const char* name;
        double start, end;
        bool zoomed;
        const char* source = "two-tracks.mp4";
    };
    const Case cases[] = {{"plain", 2.0, 12.0, false},
                          {"odd", 1.01, 9.37, false},
                          {"zoomed odd", 1.01, 9.37, true},
                          // A still screen's recording kept whole: frames 2/3 s apart, the last one short.
                          {"still", 0, 13.2, false, "still.mp4"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exporter::Job j = job(movie(QString::fromLatin1(c.source)), c.start, c.end);
        j.naturalSize = {640, 360};
        if (c.zoomed) {
            j.zooms = {ZoomSegment({.id = QUuid::createUuid(),
                                    .startTime = 1,
                                    .duration = 1,
                                    .zoomLevel = 2,
                                    .zoomCenter = {0.5, 0.5},
                                    .zoomType = ZoomType::manual,
                                    .followSpeed = 0.2,
                                    .focusMargin = 0.2,
                                    .isEnabled = true})};
            j.hasZooms = true;
        }
        const QString target = out.filePath(QStringLiteral("%1.mp4").arg(c.name));
        ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
        const auto seconds = [&](const char* stream) {
            return run("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                                   "stream=duration", "-of", "csv=p=0", target})
                .trimmed()
                .toDouble();
        };
        const double picture = seconds("v:0"), sound = seconds("a:0"), kept = c.end - c.start;
        EXPECT_NEAR(picture, kept, 0.002);
        EXPECT_NEAR(sound, picture, 1024.0 / 48000 / 2);
    }
}

// A band of rows is encoded alone and shows what those rows of the whole picture do; a band
// that does not lie on the picture's even rows is refused.
TEST_F(ExporterTest, ABandOfRowsIsEncodedAlone) {
    const QString source = out.filePath("bands.mp4");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=960x540:r=30:d=2", "-c:v", "libx264", "-pix_fmt",
                        "yuv420p", source}));
    QSize size;
    const auto settingsFor = [&](const QString& target, int top, int height) {
        auto settings = Exporter::movieSettings(keptRangeJob(source, 0.5, 1.5), target);
        EXPECT_TRUE(settings);
        settings->outputSize = size;
        settings->bandTop = top;
        settings->bandHeight = height;
        return *settings;
    };
    const QString whole = out.filePath("whole.mp4"), band = out.filePath("band.mp4");
    // At the source's own size its rows are copied as decoded; scaled, the whole picture is drawn.
    for (const auto& [to, top, height] : {std::tuple{QSize(), 272, 268}, {QSize(640, 360), 96, 160}}) {
        size = to;
        const int width = to.isEmpty() ? 960 : to.width();
        ASSERT_TRUE(MovieExport::run(settingsFor(whole, 0, 0), {}, {}));
        ASSERT_TRUE(MovieExport::run(settingsFor(band, top, height), {}, {}));
        const Streams written = streams(band);
        EXPECT_EQ(written.width, width);
        EXPECT_EQ(written.height, height);
        EXPECT_EQ(written.frames, streams(whole).frames);
        const QImage rows = frameAt(whole, out.filePath("whole.png"), 0.5).copy(0, top, width, height);
        EXPECT_GT(imagePsnr(frameAt(band, out.filePath("band.png"), 0.5), rows), 35) << width;
    }
    size = {};
    for (const auto& [top, height] : {std::pair{1, 100}, {0, 99}, {500, 100}, {-2, 100}})
        EXPECT_FALSE(MovieExport::run(settingsFor(band, top, height), {}, {})) << top << " " << height;
}

TEST_F(ExporterTest, TheSizeEstimateFollowsWhatTheExportWritesAtEverySize) {
    // A screen: a still desktop and window, a playing inset that moves and a pointer crossing it.
    const QString screen = out.filePath("screen.mp4");
    ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "color=c=0xe8eaef:s=960x540:r=30:d=12", "-f", "lavfi",
                                   "-i", "testsrc2=s=320x180:r=30:d=12", "-filter_complex",
                                   "[0:v]drawbox=x=40:y=40:w=480:h=460:color=white:t=fill,"
                                   "drawgrid=x=60:y=70:w=440:h=14:t=4:color=0x303040[ui];"
                                   "[ui][1:v]overlay=x=560+sin(t)*40:y=160+cos(t)*30,"
                                   "drawbox=x=mod(t*190\\,920):y=380:w=24:h=32:color=black:t=fill[v]",
                                   "-map", "[v]"} +
                       screenEncoding() + QStringList{screen}));
    struct Case {
        ExportDimensionPreset preset;
        QSize custom;
    };
    const Case cases[] = {{ExportDimensionPreset::original, {}},
                          {ExportDimensionPreset::custom, {720, 404}},
                          {ExportDimensionPreset::percent50, {}},
                          {ExportDimensionPreset::custom, {240, 136}}};
    qint64 whole = 0;
    for (const Case& c : cases) {
        Exporter::Job j = job(screen, 1.0, 11.0);
        j.naturalSize = {960, 540};
        j.exportSettings.dimensionPreset = c.preset;
        j.exportSettings.customWidth = c.custom.width();
        j.exportSettings.customHeight = c.custom.height();
        j.exportSettings.audioMode = AudioExportMode::mute;
        const QString target = out.filePath("sized.mp4");
        ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
        const qint64 written = QFileInfo(target).size();
        whole = whole ? whole : written;
        VideoEditorSizeEstimate::Inputs inputs{
            QFileInfo(screen).size(),   false,         MediaTime::fromSeconds(12),
            MediaTime::fromSeconds(10), j.naturalSize, j.exportSettings};
        inputs.picture = VideoEditorSizeEstimate::samplePicture(j);
        ASSERT_TRUE(inputs.picture);
        const qint64 estimate = VideoEditorSizeEstimate::estimate(inputs);
        EXPECT_NEAR(double(estimate), double(written), 0.15 * double(written))
            << j.pictureSize().width() << "x" << j.pictureSize().height() << " (" << 100 * written / whole
            << " % of the whole size's file)";
    }
    // A source that cannot be read, or a sample no longer wanted, gives none.
    EXPECT_FALSE(VideoEditorSizeEstimate::samplePicture(job(movie("truncated.mp4"), 10.0, 13.0)));
    EXPECT_FALSE(VideoEditorSizeEstimate::samplePicture(job(screen, 1.0, 11.0), [] { return false; }));
    EXPECT_FALSE(VideoEditorSizeEstimate::samplePicture(job(screen, 3.0, 3.0)));
}

// A picture sampled in bands, its content scrolling across their borders, is estimated within a
// quarter of the file: every band counts, and what is taken off for their borders and headers
// leaves the rest (the whole picture sampled at once came to 11 % under here, the bands to 21 %).
TEST_F(ExporterTest, ABandedSampleFollowsAPictureMovingAcrossItsBands) {
    const QString scrolling = out.filePath("scrolling.mp4");
    ASSERT_TRUE(ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=s=1920x2160:r=30:d=8", "-vf",
                                   "crop=1920:1080:0:'mod(t*90\\,1080)'"} +
                       screenEncoding() + QStringList{scrolling}));
    Exporter::Job j = job(scrolling, 0.5, 7.5);
    j.naturalSize = {1920, 1080};
    j.exportSettings.audioMode = AudioExportMode::mute;
    ASSERT_GT(VideoEditorSizeEstimate::sampleBands(j.naturalSize.toSize()).size(), 2u);
    const QString target = out.filePath("scrolled.mp4");
    ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
    const qint64 written = QFileInfo(target).size();
    VideoEditorSizeEstimate::Inputs inputs{
        QFileInfo(scrolling).size(), false,         MediaTime::fromSeconds(8),
        MediaTime::fromSeconds(7),   j.naturalSize, j.exportSettings};
    inputs.picture = VideoEditorSizeEstimate::samplePicture(j);
    ASSERT_TRUE(inputs.picture);
    EXPECT_NEAR(double(VideoEditorSizeEstimate::estimate(inputs)), double(written), 0.25 * double(written));
}

// A track's sound costs what the encoder spends on it: next to nothing when it is silent (counted at
// the full bit rate, a silent track's estimate was two thirds too large here), its bit rate when it
// is loud; the estimate follows the file either way.
TEST_F(ExporterTest, TheSizeEstimateCountsWhatTheSoundTrackHolds) {
    struct Case {
        const char* name;
        const char* sound;
    } const cases[] = {
        {"silent", "anullsrc=r=48000:cl=stereo"},
        {"loud", "anoisesrc=r=48000:a=0.3:c=pink"},
        // A room's faint noise, whose encoder spends half as much again begun mid-movie as from its
        // start, and a quiet start before a loud rest, which says nothing of the rest.
        {"faint", "anoisesrc=r=48000:a=0.003:c=pink"},
        {"quiet, then loud", "anoisesrc=r=48000:a=0.3:c=pink,volume='if(lt(t,2),0,1)':eval=frame"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = out.filePath(QStringLiteral("%1.mp4").arg(c.name));
        ASSERT_TRUE(ffmpeg({"-f",      "lavfi",    "-i",       "testsrc2=s=320x180:r=30:d=10",
                            "-f",      "lavfi",    "-i",       c.sound,
                            "-t",      "10",       "-c:v",     "libx264",
                            "-preset", "veryfast", "-pix_fmt", "yuv420p",
                            "-c:a",    "aac",      "-b:a",     "192k",
                            source}));
        Exporter::Job j = job(source, 0.0, 10.0);
        j.naturalSize = {320, 180};
        j.audioTrackRoles = {VideoEditorAudioTrackRole::systemAudio()};
        const QString target = out.filePath("sounded.mp4");
        ASSERT_TRUE(Exporter::exportSynchronously(j, target, {}, {}));
        const qint64 written = QFileInfo(target).size();
        VideoEditorSizeEstimate::Inputs inputs{QFileInfo(source).size(),
                                               false,
                                               MediaTime::fromSeconds(10),
                                               MediaTime::fromSeconds(10),
                                               j.naturalSize,
                                               j.exportSettings,
                                               1};
        inputs.picture = VideoEditorSizeEstimate::samplePicture(j);
        ASSERT_TRUE(inputs.picture);
        EXPECT_NEAR(double(VideoEditorSizeEstimate::estimate(inputs)), double(written),
                    0.10 * double(written));
    }
}

namespace {

// A still desktop with a busy inset in the middle, which a zoom of 4 at the middle fills the
// picture with: the zooms cost the encoder several times what the plain copy does.
bool makeDesk(const QString& path, int seconds) {
    const QString d = QString::number(seconds);
    return ffmpeg(QStringList{"-f", "lavfi", "-i", "color=c=0xe8eaef:s=640x360:r=30:d=" + d, "-f", "lavfi",
                              "-i", "testsrc2=s=160x90:r=30:d=" + d, "-filter_complex",
                              "[0:v]drawgrid=x=20:y=300:w=300:h=10:t=2:color=0x303040[ui];"
                              "[ui][1:v]overlay=x=240+sin(t)*8:y=135"} +
                  screenEncoding() + QStringList{path});
}

} // namespace

// The document's estimate, as the panel shows it after the edits, against the file its export
// writes.
TEST_F(ExporterTest, TheDocumentsEstimateFollowsItsZoomsAndSpeed) {
    const QString screen = out.filePath("desk.mp4");
    ASSERT_TRUE(makeDesk(screen, 8));
    struct Case {
        const char* name;
        bool zooms, speed;
    } const cases[] = {{"plain", false, false},
                       {"four zooms", true, false},
                       {"2x speed", false, true},
                       {"four zooms and 2x speed", true, true}};
    qint64 plain = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults{QString()};
        const auto doc = document(screen, defaults);
        doc->setMediaFacts(MediaTime::fromSeconds(8), {640, 360}, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isEstimating(); }, 120000));
        const qint64 before = doc->estimatedFileSize();
        ASSERT_GT(before, 0);
        if (c.zooms) {
            for (const double at : {1.0, 3.0, 5.0, 7.0})
                doc->updateZoom(doc->addZoom(at), {.zoomLevel = 4.0, .zoomCenter = QPointF(0.5, 0.5)});
        }
        if (c.speed) {
            ASSERT_TRUE(doc->addSpeed(2, 6, 2));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isEstimating(); }, 120000));
        const qint64 estimate = doc->estimatedFileSize();

        const QString target = out.filePath("estimated.mp4");
        ASSERT_TRUE(Exporter::exportSynchronously(doc->exportJob(), target, {}, {}));
        const qint64 written = QFileInfo(target).size();
        plain = plain ? plain : written;
        EXPECT_GT(double(estimate), written / 2.0) << "estimate " << estimate << ", file " << written;
        EXPECT_LT(double(estimate), written * 2.0) << "estimate " << estimate << ", file " << written;
        if (c.zooms) {
            EXPECT_GT(written, 3 * plain) << "the zooms cost more than the estimate's margin";
        }
    }
}

// Three zooms of the zoom track's length on a longer movie, over the stretches the estimate would
// sample by the range alone and between them: each zoom counts for as long as it lasts, wherever it
// lies, and the estimate stays within 1.25 times the file either way.
TEST_F(ExporterTest, TheDocumentsEstimateCountsEachZoomForAsLongAsItLasts) {
    const QString screen = out.filePath("long-desk.mp4");
    ASSERT_TRUE(makeDesk(screen, 16));
    const struct {
        const char* name;
        double centres[3];
    } cases[] = {{"over the range's quarters", {2, 6, 10}}, {"between them", {4, 8, 12}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults{QString()};
        const auto doc = document(screen, defaults);
        doc->setMediaFacts(MediaTime::fromSeconds(16), {640, 360}, {});
        for (const double at : c.centres)
            doc->updateZoom(doc->addZoom(at), {.zoomLevel = 4.0, .zoomCenter = QPointF(0.5, 0.5)});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !doc->isEstimating(); }, 120000));
        const qint64 estimate = doc->estimatedFileSize();
        const QString target = out.filePath("estimated.mp4");
        ASSERT_TRUE(Exporter::exportSynchronously(doc->exportJob(), target, {}, {}));
        const qint64 written = QFileInfo(target).size();
        EXPECT_GT(double(estimate), written / 1.25) << "estimate " << estimate << ", file " << written;
        EXPECT_LT(double(estimate), written * 1.25) << "estimate " << estimate << ", file " << written;
    }
}
