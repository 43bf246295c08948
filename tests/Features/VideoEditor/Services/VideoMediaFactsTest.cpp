/*
 * Checks what the editor learns about a movie on loading: length, upright size, sound track ids
 * and their roles, then the strip of preview frames drawn from it. Role and profile choices are
 * tested on plain values. The loading and strip tests make small movies with ffmpeg in a temporary
 * directory and are skipped when the first ones cannot be made. Log entries are part of the
 * expected results, so their texts and keys have to match the code under test.
 */
#include "Features/VideoEditor/Services/VideoMediaFacts.h"
#include "Features/VideoEditor/Services/GIFResizer.h"
#include "Features/VideoEditor/Services/VideoFrameStrip.h"

#include "support/FfmpegFixture.h"
#include "support/PeerSkip.h"
#include "support/RecordingLogger.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Role = RecordingAudioSourceTrackRole;

bool ffmpeg(const QStringList& arguments) {
    // Reports errors alone and overwrites an existing output without asking, since a prompt would
    // leave the run waiting.
    return makeWithFfmpeg(QStringList{"-v", "error", "-y"} + arguments, 60000, QProcess::SeparateChannels).ok;
}

// A clip of 2 s: a 320 × 180 picture unless `withPicture` is false, and `tones` sound tracks.
bool makeClip(const QString& path, bool withPicture, int tones, const QStringList& extra = {}) {
    QStringList arguments;
    if (withPicture)
        arguments << "-f"
                  << "lavfi"
                  << "-i"
                  << "testsrc=size=320x180:rate=10:duration=2";
    // Every tone is an input of its own with its own pitch: 300, 400, 500 Hz.
    for (int i = 0; i < tones; ++i)
        arguments << "-f"
                  << "lavfi"
                  << "-i" << QStringLiteral("sine=frequency=%1:duration=2").arg(300 + 100 * i);
    // Names every input for the output. Left to itself, ffmpeg takes one stream of each kind, and
    // a clip with three tones would end up with one sound track.
    for (int i = 0; i < int(withPicture) + tones; ++i)
        arguments << "-map" << QString::number(i);
    // `extra` stands directly before the path, so ffmpeg reads it as options of the output file
    // and not of an input.
    arguments << "-c:v"
              << "mpeg4"
              << "-c:a"
              << "aac" << extra << path;
    return ffmpeg(arguments);
}

RecordingMetadata metadataWith(std::vector<RecordingAudioSourceTrack> tracks, std::vector<Role> roles,
                               bool namesSource = true) {
    RecordingMetadata metadata;
    // Without this address the metadata names no audio source, and the tests then expect no
    // recorded roles even if ids and lists would fit.
    if (namesSource)
        metadata.audioSourceURL = QUrl::fromLocalFile(QStringLiteral("/gone/audio.mov"));
    metadata.audioSourceTracks = std::move(tracks);
    metadata.audioSourceTrackRoles = std::move(roles);
    return metadata;
}

// Ids decide first: file order {3, 2} with 2 = system and 3 = microphone gives {microphone,
// system}. If an id has no match, the stored list is taken by position, provided it is as long as
// the id list. If that fails too there are no recorded roles.
TEST(VideoMediaFactsTest, RolesFromTheRecordingByTrackIdElseTheStoredListElseNone) {
    const auto system = Role::systemAudio, microphone = Role::microphone;
    const struct {
        const char* what;
        std::vector<int> ids;
        std::optional<RecordingMetadata> metadata;
        std::optional<std::vector<Role>> roles;
        // True where the metadata lists tracks but one of the file's ids is not among them. A
        // stored list without any track entries is no mismatch and stays silent.
        bool warns;
    } cases[] = {
        {"matched by id in the file's order",
         {3, 2},
         metadataWith({{2, system}, {3, microphone}}, {}),
         {{microphone, system}},
         false},
        {"one id unknown, stored list fits",
         {3, 2},
         metadataWith({{2, system}, {5, microphone}}, {system, microphone}),
         {{system, microphone}},
         true},
        {"one id unknown, stored list does not fit",
         {3, 2},
         metadataWith({{2, system}, {5, microphone}}, {system}),
         std::nullopt,
         true},
        {"no audio source named",
         {3, 2},
         metadataWith({{2, system}, {3, microphone}}, {system, microphone}, false),
         std::nullopt,
         false},
        {"an id named twice keeps its first role",
         {2, 3},
         metadataWith({{2, microphone}, {2, system}, {3, system}}, {}),
         {{microphone, system}},
         false},
        {"stored list alone", {1}, metadataWith({}, {microphone}), {{microphone}}, false},
        {"no tracks", {}, metadataWith({{2, system}}, {system}), std::nullopt, false},
        {"no metadata", {1, 2}, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A logger for each case, so that the count below is that case's own.
        RecordingLogger logger;
        EXPECT_EQ(VideoMediaLoading::recordedAudioTrackRoles(c.ids, c.metadata), c.roles) << c.what;
        EXPECT_EQ(
            logger.entries(QStringLiteral("Recording metadata names audio tracks the movie does not have"))
                .size(),
            c.warns ? 1u : 0u)
            << c.what;
    }

    // The editor's roles: the recorded ones, else the count rule.
    using EditorRole = VideoEditorAudioTrackRole;
    EXPECT_EQ(VideoMediaLoading::audioTrackRoles({3, 2}, metadataWith({{2, system}, {3, microphone}}, {})),
              (std::vector{EditorRole::microphone(), EditorRole::systemAudio()}));
    // Id 3 is unknown and a stored list of one role does not fit two tracks, so nothing recorded
    // is left. The count rule then goes by position and ignores the ids: system audio first,
    // microphone second.
    EXPECT_EQ(VideoMediaLoading::audioTrackRoles({3, 2}, metadataWith({{2, system}}, {system})),
              (std::vector{EditorRole::systemAudio(), EditorRole::microphone()}));
}

TEST(VideoMediaFactsTest, MoviesAsTheEditorLoadsThem) {
    QTemporaryDir dir;
    const QString portrait = dir.filePath(QStringLiteral("portrait.mp4"));
    const QString plain = dir.filePath(QStringLiteral("plain.mp4"));
    // Made first because the turned and the damaged movie are derived from it. Once this has
    // worked ffmpeg is known to run, so later failures count as test failures and do not skip.
    if (!makeClip(plain, true, 0))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movies");
    // Copies the stream and adds a rotation tag: the stored picture stays 320 × 180, and the
    // loader has to swap the sides to report 180 × 320.
    ASSERT_TRUE(ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", portrait}));
    // The load is a coroutine; waitFor runs an event loop here until it has finished.
    auto facts = QCoro::waitFor(VideoMediaFacts::load(portrait));
    ASSERT_TRUE(facts) << facts.error().message.toStdString();
    EXPECT_EQ(facts->naturalSize, QSizeF(180, 320));
    EXPECT_TRUE(facts->audioTrackIDs.empty());

    // 0 to 3 sound tracks without recording metadata: the count rule. No picture: size 0 × 0.
    const QStringList countRule[] = {
        {},
        {QStringLiteral("mixed")},
        {QStringLiteral("systemAudio"), QStringLiteral("microphone")},
        {QStringLiteral("systemAudio"), QStringLiteral("microphone"), QStringLiteral("additional-3")}};
    // The number of tones is also the index into the table, so entry 0 is the clip without sound.
    for (int tones = 0; tones <= 3; ++tones) {
        const QString clip = dir.filePath(QStringLiteral("tones-%1.mp4").arg(tones));
        ASSERT_TRUE(makeClip(clip, true, tones));
        facts = QCoro::waitFor(VideoMediaFacts::load(clip));
        ASSERT_TRUE(facts);
        EXPECT_EQ(VideoMediaLoading::roleIDs(
                      VideoMediaLoading::audioTrackRoles(facts->audioTrackIDs, std::nullopt)),
                  countRule[tones]);
    }
    // Sound tracks numbered 3 and 2 in the file, as a recording whose metadata names them.
    const QString sound = dir.filePath(QStringLiteral("sound.mp4"));
    // Gives output stream 0 the id 3 and stream 1 the id 2, and has the muxer write these as track
    // ids. The ids then run against the file order, which tells matching by id from matching by
    // position.
    ASSERT_TRUE(makeClip(sound, false, 2,
                         {"-streamid", "0:3", "-streamid", "1:2", "-use_stream_ids_as_track_ids", "1"}));
    facts = QCoro::waitFor(VideoMediaFacts::load(sound));
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->hasVideoTrack);
    // A missing length becomes 0 and fails here. The tolerance leaves room for AAC, which stores
    // sound in whole frames and need not end at exactly 2 s.
    EXPECT_NEAR(facts->durationSeconds.value_or(0), 2.0, 0.1);
    EXPECT_EQ(facts->naturalSize, QSizeF(0, 0));
    // File order, not sorted: the roles below are matched up by this order.
    EXPECT_EQ(facts->audioTrackIDs, (std::vector<int>{3, 2}));
    EXPECT_EQ(VideoMediaLoading::roleIDs(VideoMediaLoading::audioTrackRoles(
                  facts->audioTrackIDs, metadataWith({{2, Role::systemAudio}, {3, Role::microphone}}, {}))),
              (QStringList{QStringLiteral("microphone"), QStringLiteral("systemAudio")}));
    // Length with two decimals, size in whole pixels, roles joined by commas in the order given.
    EXPECT_EQ(VideoMediaLoading::videoMetadataContext(
                  *facts->durationSeconds, facts->naturalSize, 2,
                  {QStringLiteral("systemAudio"), QStringLiteral("microphone")}),
              (LogContext{{QStringLiteral("duration"), QStringLiteral("2.00s")},
                          {QStringLiteral("size"), QStringLiteral("0x0")},
                          {QStringLiteral("audioTracks"), QStringLiteral("2")},
                          {QStringLiteral("audioTrackRoles"), QStringLiteral("systemAudio,microphone")}}));

    // A damaged movie: the demuxer's text, and the file stays as it was.
    const QString damaged = dir.filePath(QStringLiteral("damaged.mp4"));
    QFile whole(plain);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Unless told otherwise, ffmpeg writes an MP4's index after the media data, so the first 600
    // bytes do not contain it and the movie cannot be opened.
    const QByteArray head = whole.read(600);
    QFile cut(damaged);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(head);
    // Closing writes out the buffered bytes; before that the loader could find a shorter file.
    cut.close();
    const auto broken = QCoro::waitFor(VideoMediaFacts::load(damaged));
    ASSERT_FALSE(broken);
    EXPECT_FALSE(broken.error().message.isEmpty());
    EXPECT_EQ(QFile(damaged).size(), 600);
}

TEST(VideoMediaFactsTest, LengthsThatAreNoLengthAndSizesInTheLog) {
    // Zero, negative, NaN and infinite lengths all become "no length", so callers have one case to
    // handle and never divide by such a value.
    for (const double bad : {0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        MovieStreamFacts facts;
        facts.durationSeconds = bad;
        EXPECT_FALSE(VideoMediaFacts::from(facts).durationSeconds) << bad;
    }
    MovieStreamFacts turned;
    turned.durationSeconds = 12.345;
    turned.hasVideoTrack = true;
    turned.videoWidth = 1920;
    turned.videoHeight = 1080;
    // An odd number of quarter turns swaps width and height: 1920 × 1080 is reported as 1080 ×
    // 1920.
    turned.videoQuarterTurns = 3;
    const VideoMediaFacts facts = VideoMediaFacts::from(turned);
    EXPECT_EQ(facts.durationSeconds, 12.345);
    EXPECT_EQ(facts.naturalSize, QSizeF(1080, 1920));
    // Sizes are cut to whole pixels, not rounded: 1079.9 is logged as 1079. A NaN side is logged
    // as 0.
    EXPECT_EQ(VideoMediaLoading::videoMetadataContext(12.345, QSizeF(1079.9, 1920), 0, {})
                  .value(QStringLiteral("size")),
              QStringLiteral("1079x1920"));
    EXPECT_EQ(VideoMediaLoading::videoMetadataContext(1, QSizeF(NAN, 2), 0, {}).value(QStringLiteral("size")),
              QStringLiteral("0x2"));
    // The last field, 1.2, has no entry in the log context.
    EXPECT_EQ(VideoMediaLoading::gifMetadataContext(GIFMetadata{640, 480, 12, 1.2}),
              (LogContext{{QStringLiteral("size"), QStringLiteral("640x480")},
                          {QStringLiteral("frames"), QStringLiteral("12")}}));
}

// Pixels and data rate can each raise the profile by themselves. At 1920 × 1080 the rate decides:
// 44.9e6 is default, 50e6 heavy, 80e6 very heavy. Without a rate the size decides: 2560 × 1440 is
// default, 3024 × 1964 heavy, 3840 × 2160 very heavy. Without a video track neither counts, even
// at 90e6.
TEST(VideoFrameStripTest, ProfileByPixelsAndDataRate) {
    const struct {
        bool video;
        QSizeF size;
        std::optional<double> rate;
        FrameExtractionProfile profile;
    } cases[] = {
        {true, {1920, 1080}, 50e6, {16, 1.0 / 30, QStringLiteral("heavy")}},
        {true, {1920, 1080}, 80e6, {12, 1.0 / 20, QStringLiteral("very-heavy")}},
        {true, {1920, 1080}, 44.9e6, {25, 0, QStringLiteral("default")}},
        {true, {3840, 2160}, std::nullopt, {12, 1.0 / 20, QStringLiteral("very-heavy")}},
        {true, {3024, 1964}, std::nullopt, {16, 1.0 / 30, QStringLiteral("heavy")}},
        {true, {2560, 1440}, std::nullopt, {25, 0, QStringLiteral("default")}},
        {true, {2560, 1440}, 45e6, {16, 1.0 / 30, QStringLiteral("heavy")}},
        {false, {1920, 1080}, 90e6, {25, 0, QStringLiteral("default-no-track")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameExtractionProfile::choose(c.video, c.size, c.rate), c.profile)
            << c.size.width() << "x" << c.size.height() << " " << c.rate.value_or(-1);

    // A count of 0 or 1 gives the single time 0, where a step of length / (count - 1) would be of
    // no use.
    EXPECT_EQ(VideoFrameStrip::times(1, 60), std::vector<double>{0});
    EXPECT_EQ(VideoFrameStrip::times(0, 60), std::vector<double>{0});
    const auto times = VideoFrameStrip::times(25, 60);
    ASSERT_EQ(times.size(), 25u);
    EXPECT_EQ(times.front(), 0);
    // Both ends are included, so 25 times have 24 steps between them: 60 / 24 = 2.5.
    EXPECT_EQ(times[1], 2.5);
    EXPECT_EQ(times.back(), 60);
}

TEST(VideoFrameStripTest, OneDecoderForTheStripAndNoneWithoutAPicture) {
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    const QString sound = dir.filePath(QStringLiteral("sound.mp4"));
    if (!makeClip(clip, true, 1) || !makeClip(sound, false, 1))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movies");
    RecordingLogger logger;
    MediaFrameReader& reader = MediaFrameReader::shared();
    // The reader is shared by the whole process and other tests may have opened decoders, so the
    // difference is compared and not the total.
    const int before = reader.openedDecoders();
    const auto strip = QCoro::waitFor(VideoFrameStrip::extract(clip, QSizeF(320, 180), 2.0));
    EXPECT_EQ(reader.openedDecoders() - before, 1);
    EXPECT_EQ(strip.profile.strategy, QStringLiteral("default"));
    ASSERT_EQ(strip.frames.size(), 25u);
    // Scaled to a width of 120: 180 × 120 / 320 = 67.5, rounded up to 68.
    for (const QImage& frame : strip.frames)
        EXPECT_EQ(frame.size(), QSize(120, 68));

    // No picture is no error: the strip comes back empty with a profile of its own, and the log
    // still shows the 25 frames asked for next to the 0 made.
    const auto empty = QCoro::waitFor(VideoFrameStrip::extract(sound, QSizeF(0, 0), 2.0));
    EXPECT_EQ(empty.profile.strategy, QStringLiteral("default-no-track"));
    EXPECT_TRUE(empty.frames.empty());
    const auto lines = logger.entries(QStringLiteral("Frame strip extracted"));
    // One entry per extraction, in the order of the calls; stopping here keeps the indexing below
    // in range.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].context->value(QStringLiteral("generatedFrames")), QStringLiteral("25"));
    EXPECT_EQ(lines[1].context->value(QStringLiteral("requestedFrames")), QStringLiteral("25"));
    EXPECT_EQ(lines[1].context->value(QStringLiteral("generatedFrames")), QStringLiteral("0"));
    EXPECT_EQ(lines[1].context->value(QStringLiteral("strategy")), QStringLiteral("default-no-track"));
}

// A movie cut short (its index going on past the break): the frames up to the break, then empty
// places, so that every frame stays under its own time.
TEST(VideoFrameStripTest, AMovieCutShortKeepsEmptyPlacesAfterItsBreak) {
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    // Moves the index to the front of the file. It would otherwise lie in the half cut off below,
    // and the movie would not open at all.
    if (!makeClip(whole, true, 0, {"-movflags", "+faststart"}))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movie");
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.mp4"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The index still describes all 2 s, but the media data ends about halfway.
    out.write(bytes.left(bytes.size() / 2));
    out.close();

    const auto strip = QCoro::waitFor(VideoFrameStrip::extract(cut, QSizeF(320, 180), 2.0));
    ASSERT_EQ(strip.frames.size(), 25u);
    EXPECT_FALSE(strip.frames.front().isNull());
    EXPECT_TRUE(strip.frames.back().isNull());
    // From the first empty place on, all others have to be empty as well. A frame found later
    // would mean that pictures had slipped under the wrong times.
    const auto firstEmpty = std::ranges::find_if(strip.frames, [](const QImage& f) { return f.isNull(); });
    EXPECT_TRUE(std::all_of(firstEmpty, strip.frames.end(), [](const QImage& f) { return f.isNull(); }))
        << "no frame after the break";
}

} // namespace
