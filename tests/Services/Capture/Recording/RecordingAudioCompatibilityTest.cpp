/*
 * Runs the audio normalization on real movies made with ffmpeg and measures them from outside with
 * ffprobe and ffmpeg: packet hashes, rotation, tone levels and whole-file digests. Some tests call
 * the exporter directly, one of them in a child process that is killed midway; another goes
 * through the recorder to check its log and role pairing. The mixed movie takes the place of its
 * input at the same path, so whatever is to be compared must be measured before the pass. Both
 * command line tools have to be installed.
 */
#include "Platform/Media/MovieAudioMix.h"
#include "Services/Capture/Recording/RecordingAudioCompatibilityExporter.h"
#include "Services/Capture/Recording/ScreenRecordingManager.h"
#include "support/FfmpegFixture.h"
#include "support/RecordingLogger.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace Exporter = RecordingAudioCompatibilityExporter;
using Role = RecordingAudioSourceTrackRole;

// Waits up to two minutes. A nonzero exit is recorded as a test failure along with the program's
// error text, but the output is still returned and the caller goes on. Standard error stays apart
// from standard output, because toneLevel reads the latter as raw floats.
QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << arguments.join(' ').toStdString() << "\n"
                               << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// A small movie made by the ffmpeg command line: a test picture and one sine per entry of `tones`
// (0: no audio tracks at all), each its own track.
QString makeMovie(const QString& path, const std::vector<int>& tones, double seconds = 2,
                  bool withVideo = true, const QStringList& extra = {}) {
    QStringList a{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y")};
    // Picture and tones share this length, so no track runs out early by design.
    const QString t = QString::number(seconds);
    if (withVideo)
        a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
          << QStringLiteral("testsrc=size=160x120:rate=30:duration=") + t;
    // An empty list adds no sound input, which gives a movie with a picture only.
    for (int tone : tones)
        a << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
          << QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2").arg(tone).arg(t);
    // One -map for each input, since ffmpeg would otherwise pick a single audio stream. The
    // picture is input 0 if there is one and the tones follow in order: {440, 660} with video maps
    // 0, 1 and 2, so audio track 0 is 440 Hz and audio track 1 is 660 Hz.
    for (size_t i = 0; i < tones.size() + (withVideo ? 1 : 0); ++i)
        a << QStringLiteral("-map") << QString::number(i);
    // A keyframe at least every 15 frames, which is half a second at 30 frames a second.
    if (withVideo)
        a << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
          << QStringLiteral("ultrafast") << QStringLiteral("-g") << QStringLiteral("15");
    // `extra` has to stand before the path, because ffmpeg applies output options to the file
    // named after them.
    a << QStringLiteral("-c:a") << QStringLiteral("aac") << extra << path;
    const FfmpegRun made = makeWithFfmpeg(a, 120000, QProcess::SeparateChannels);
    EXPECT_TRUE(made.ok) << a.join(' ').toStdString() << "\n" << made.output.toStdString();
    return path;
}

// The streams come in file order, so for the movies made here with a picture the video is at 0 and
// the first audio track at 1.
QJsonArray probeStreams(const QString& path) {
    const QByteArray json =
        run(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
             QStringLiteral("-of"), QStringLiteral("json"), path});
    return QJsonDocument::fromJson(json).object().value(QStringLiteral("streams")).toArray();
}

// The packet hashes of the first video track, without their times.
QStringList videoPacketHashes(const QString& path) {
    // Copying instead of decoding hashes the compressed packets themselves, so a re-encoded video
    // would differ even if it looked the same.
    const QByteArray out =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
             QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-c"), QStringLiteral("copy"),
             QStringLiteral("-f"), QStringLiteral("framemd5"), QStringLiteral("-")});
    QStringList hashes;
    // Header lines start with '#'. In the others the fields are separated by commas with the hash
    // last, and keeping just that field lets the times shift without a mismatch.
    for (const QByteArray& line : out.split('\n'))
        if (!line.startsWith('#') && !line.trimmed().isEmpty())
            hashes << QString::fromLatin1(line.split(',').last().trimmed());
    return hashes;
}

// Returns 0 both for a stream without rotation data and for one rotated by 0, so a caller that
// needs a rotation must check for nonzero.
double rotationOf(const QJsonObject& stream) {
    for (const QJsonValue& side : stream.value(QStringLiteral("side_data_list")).toArray())
        if (side.toObject().contains(QStringLiteral("rotation")))
            return side.toObject().value(QStringLiteral("rotation")).toDouble();
    return 0;
}

// Amplitude of `frequency` in one audio track's middle second, through a Goertzel filter.
double toneLevel(const QString& path, int audioTrack, double frequency) {
    // Decoded to mono 32-bit floats at 48000 Hz, whatever the track holds, so that the rate used
    // in the filter below is right.
    const QByteArray raw =
        run(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
             QStringLiteral("-map"), QStringLiteral("0:a:%1").arg(audioTrack), QStringLiteral("-ac"),
             QStringLiteral("1"), QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-f"),
             QStringLiteral("f32le"), QStringLiteral("-")});
    const auto* samples = reinterpret_cast<const float*>(raw.constData());
    const size_t count = size_t(raw.size()) / sizeof(float);
    // Skips the first quarter and takes at most one second, away from the uneven edges of the
    // encoded sound. Two seconds are about 96000 samples: from is 24000 and n is 48000, so 0.5 s
    // to 1.5 s is measured.
    const size_t from = count / 4, n = std::min<size_t>(48000, count / 2);
    // The phase the wanted tone advances by in one sample, in radians.
    const double w = 2 * M_PI * frequency / 48000;
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < from + n; ++i) {
        // A resonator tuned to w: the wanted tone builds up from sample to sample while others
        // stay small. Only the last two values are needed for the result.
        const double s = samples[i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The root is the size of the tone's sum over n samples, which for a sine of amplitude A is
    // about A * n / 2. Multiplying by 2 / n gives back A.
    return 2 * std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(n);
}

QByteArray digest(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Hidden files are listed because the preserved audio copy has a name starting with a dot. Sorting
// by name gives a fixed order, with that dot ahead of letters, so the result can be compared with
// a literal list.
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(RecordingAudioCompatibility, TwoTracksBecomeOneMixedTrackWithTheVideoUntouched) {
    QTemporaryDir dir;
    // The rotation is set on a copy: ffmpeg writes it only for copied streams.
    const QString plain = makeMovie(dir.filePath(QStringLiteral("plain.mov")), {440, 660}, 2);
    const QString movie = dir.filePath(QStringLiteral("Recording.mov"));
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), plain, QStringLiteral("-map"),
         QStringLiteral("0"), QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
         QStringLiteral("rotate=90"), movie});
    // Removed so that the folder listing after the pass shows just what the pass itself left
    // there.
    QFile::remove(plain);
    // Taken now, since the pass puts its result at this same path. The two tones are still in
    // separate tracks here, 440 Hz in track 0 and 660 Hz in track 1.
    const QStringList videoBefore = videoPacketHashes(movie);
    const double rotationBefore = rotationOf(probeStreams(movie).at(0).toObject());
    const double source440 = toneLevel(movie, 0, 440), source660 = toneLevel(movie, 1, 660);

    const auto result = Exporter::normalizeIfNeededSynchronously(
        QUrl::fromLocalFile(movie), Exporter::FileType::quickTimeMovie, true, true);
    ASSERT_TRUE(result) << result.error().localizedDescription().toStdString();
    EXPECT_TRUE(result->didNormalize);
    EXPECT_EQ(result->audioTrackCount, 2);
    EXPECT_EQ(result->outputURL.toLocalFile(), movie);
    ASSERT_TRUE(result->audioSourceURL);
    const QString copy = result->audioSourceURL->toLocalFile();
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral(".Recording-audio-sources-")));
    // The preserved copy still has both source tracks, while the movie itself is down to one.
    EXPECT_EQ(MovieTrackList::read(copy)->audioTrackIDs.size(), 2u);
    // Only the movie and its preserved copy are left in the folder.
    EXPECT_EQ(folderEntries(dir.path()),
              QStringList({QFileInfo(copy).fileName(), QStringLiteral("Recording.mov")}));

    const QJsonArray streams = probeStreams(movie);
    ASSERT_EQ(streams.size(), 2);
    const QJsonObject audio = streams.at(1).toObject();
    EXPECT_EQ(audio.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(audio.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
    EXPECT_EQ(audio.value(QStringLiteral("channels")).toInt(), 2);
    EXPECT_EQ(videoPacketHashes(movie), videoBefore);
    // Without this, a fixture that had lost its rotation would compare 0 with 0 below and pass.
    EXPECT_NE(rotationBefore, 0);
    EXPECT_EQ(rotationOf(streams.at(0).toObject()), rotationBefore);
    // Each tone at half its level: 6 dB down.
    EXPECT_NEAR(toneLevel(movie, 0, 440) / source440, 0.5, 0.05);
    // Now read from track 0 as well: the second source track has been mixed into the first and
    // only one.
    EXPECT_NEAR(toneLevel(movie, 0, 660) / source660, 0.5, 0.05);
}

// Fewer than two audio tracks counts as success with nothing done, while two tracks without a
// picture are an error. Either way the file must stay the same byte for byte.
TEST(RecordingAudioCompatibility, NothingToMixOrNoPictureLeavesTheFileAsItWas) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::vector<int> tones;
        bool video;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"none.mov", {}, true, std::nullopt},
        {"one.mov", {440}, true, std::nullopt},
        {"sound-only.mov",
         {440, 660},
         false,
         QStringLiteral("Recording audio normalization requires a video track.")},
    };
    for (const Case& c : cases) {
        const QString movie = makeMovie(dir.filePath(QLatin1String(c.name)), c.tones, 1, c.video);
        const QByteArray before = digest(movie);
        const auto result = Exporter::normalizeIfNeededSynchronously(
            QUrl::fromLocalFile(movie), Exporter::FileType::quickTimeMovie, true, true);
        if (c.error) {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error().localizedDescription(), *c.error);
        } else {
            ASSERT_TRUE(result) << c.name;
            EXPECT_FALSE(result->didNormalize);
            // The count is reported even if nothing was mixed: 0 for the silent movie and 1 for
            // the single tone.
            EXPECT_EQ(result->audioTrackCount, int(c.tones.size()));
            EXPECT_FALSE(result->audioSourceURL);
        }
        EXPECT_EQ(digest(movie), before) << c.name;
    }
    // One movie per case and nothing else. Hidden files are counted too, so a leftover copy or
    // temporary would show.
    EXPECT_EQ(folderEntries(dir.path()).size(), 3);
}

TEST(RecordingAudioCompatibility, APassKilledMidwayLeavesTheInputAndNoTemporary) {
    QTemporaryDir dir;
    // Ninety seconds of movie make the pass last long enough to be caught while it is writing.
    const QString movie = makeMovie(dir.filePath(QStringLiteral("Long.mov")), {440, 660}, 90);
    const QByteArray before = digest(movie);
    ASSERT_TRUE(MovieTrackList::read(movie)); // the module is loaded before the fork
    const pid_t child = fork();
    if (child == 0) {
        (void)Exporter::normalizeIfNeededSynchronously(QUrl::fromLocalFile(movie),
                                                       Exporter::FileType::quickTimeMovie, true, true);
        // Ends the child at once, without static destructors or a return into the test runner,
        // which would otherwise go on running tests in a second process.
        _exit(0);
    }
    // Killed once it has its unnamed output open in the movie's folder.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(child);
    // Each entry in the fd folder is a link to an open file, and the kernel marks one without a
    // name as "(deleted)". It reports resolved paths, hence the canonical form of the temporary
    // folder.
    const bool writing = waitUntil(
        [&] {
            for (const QFileInfo& fd :
                 QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget().startsWith(QDir(dir.path()).canonicalPath()) &&
                    fd.symLinkTarget().contains(QStringLiteral("(deleted)")))
                    return true;
            return false;
        },
        60000);
    // Sent and waited for even if the output was never seen, and before the assertion that can
    // leave the test, so no child is left running or unreaped.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(writing) << "the pass ended before it could be killed";
    // False if the child reached _exit before the signal came, in which case the checks below
    // would say nothing about an interrupted pass.
    EXPECT_TRUE(WIFSIGNALED(status));
    // An unnamed file has no folder entry and vanishes with the last process that holds it open,
    // so no cleanup code has to run for this to be true.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("Long.mov")});
    EXPECT_EQ(digest(movie), before);
}

// Lets plain test code call the recorder's coroutine and wait for its outcome, for up to a minute.
// A timeout is recorded as a failure and gives a default result, so callers should assert on the
// fields they need.
ScreenRecordingManager::RecordingAudioNormalizationResult normalizeThroughRecorder(const QUrl& movie) {
    ScreenRecordingManager recorder(ScreenRecordingManager::Dependencies{});
    std::optional<ScreenRecordingManager::RecordingAudioNormalizationResult> result;
    // The lambda is kept in a variable because its coroutine reaches the captured recorder and
    // result through the lambda object, which must therefore outlive the call that starts it.
    auto task = [&]() -> QCoro::Task<void> {
        auto pass = recorder.normalizeRecordingAudioForCompatibilityIfNeeded(movie);
        result = co_await pass;
    };
    auto running = task();
    // waitUntil is handed a condition on `result`, which is filled once the awaited pass has come
    // back.
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
    return result.value_or(ScreenRecordingManager::RecordingAudioNormalizationResult{});
}

TEST(RecordingAudioCompatibility, TheRecorderLogsTheMixdownVolumeAndPairsRolesByTrackID) {
    RecordingLogger logger;
    QTemporaryDir dir;
    const QString three = makeMovie(dir.filePath(QStringLiteral("Three.mp4")), {440, 550, 660}, 1);
    const auto result = normalizeThroughRecorder(QUrl::fromLocalFile(three));
    ASSERT_TRUE(result.audioSourceURL);
    const auto logged = logger.entries(QStringLiteral("Recording audio normalized for compatibility"));
    ASSERT_EQ(logged.size(), 1u);
    // Each source gets an equal share of the mix: 1 / 3 for three tracks, logged with two
    // decimals. With two tracks it is the half measured in the first test.
    EXPECT_EQ(logged.front().context->value(QStringLiteral("mixdownInputVolume")), QStringLiteral("0.33"));
    EXPECT_EQ(logged.front().context->value(QStringLiteral("sourceAudioTracks")), QStringLiteral("3"));
    EXPECT_EQ(MovieTrackList::read(three)->audioTrackIDs.size(), 1u);

    // Three tracks against two roles: nothing is paired, and the copy stays.
    const std::vector<Role> roles{Role::systemAudio, Role::microphone};
    // Guessing which two of the three tracks the roles belong to could label a track wrongly, so
    // the answer is an empty list and a log line.
    EXPECT_TRUE(ScreenRecordingManager::recordingAudioSourceTracks(result.audioSourceURL, roles).empty());
    EXPECT_TRUE(logger.contains(QStringLiteral("Editor audio source role count mismatch")));
    EXPECT_TRUE(QFileInfo::exists(result.audioSourceURL->toLocalFile()));

    // Track ids that do not follow the stream order: paired by ascending id.
    const QString reordered = makeMovie(
        dir.filePath(QStringLiteral("Reordered.mov")), {440, 660}, 1, true,
        {QStringLiteral("-streamid"), QStringLiteral("1:7"), QStringLiteral("-streamid"),
         QStringLiteral("2:3"), QStringLiteral("-use_stream_ids_as_track_ids"), QStringLiteral("1")});
    const auto reorderedTracks = MovieTrackList::read(reordered);
    ASSERT_TRUE(reorderedTracks);
    // Confirms the fixture: the reader gives stream order, where the 440 Hz track has id 7 and the
    // 660 Hz track after it has id 3.
    ASSERT_EQ(reorderedTracks->audioTrackIDs, (std::vector<int>{7, 3}));
    // The lowest id gets the first role: 3 becomes system audio and 7 the microphone. Pairing by
    // stream order would swap the two.
    EXPECT_EQ(ScreenRecordingManager::recordingAudioSourceTracks(QUrl::fromLocalFile(reordered), roles),
              (std::vector<RecordingAudioSourceTrack>{{3, Role::systemAudio}, {7, Role::microphone}}));
}

TEST(RecordingAudioCompatibility, SameFilePathSeesThroughLinksAndDotSegments) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.mp4"));
    QFile(file).open(QIODevice::WriteOnly);
    // The folder has to exist for "sub/../a.mp4" to be a path the file system can follow.
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    QFile::link(file, dir.filePath(QStringLiteral("link.mp4")));
    const auto url = [&](const char* relative) {
        return QUrl::fromLocalFile(dir.filePath(QLatin1String(relative)));
    };
    // The link has another name in the same folder, so comparing the path text alone would call
    // these two different files.
    EXPECT_TRUE(ScreenRecordingManager::sameFilePath(url("link.mp4"), url("a.mp4")));
    EXPECT_TRUE(ScreenRecordingManager::sameFilePath(url("sub/../a.mp4"), url("./a.mp4")));
    // Letter case counts: a name that differs only in case is another path.
    EXPECT_FALSE(ScreenRecordingManager::sameFilePath(url("A.mp4"), url("a.mp4")));
}

} // namespace
