#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Platform/Media/MovieFixtures.h"
#include "support/PeerSkip.h"

#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Role = VideoEditorAudioTrackRole;

QString contextValue(const DiagnosticLogEntry& entry, const QString& key) {
    return entry.context ? entry.context->value(key) : QString();
}

} // namespace

// The kept audio source is what the document reads: its tracks 3 and 2 take the roles the
// recording named for those ids, in the file's order; the whole movie is kept and nothing is unsaved.
TEST(VideoEditorMediaLoading, MovieFactsWithRolesByTrackId) {
    Opened o;
    const QString source = MovieFixtures::movie(
        o.home.filePath(QString()), QStringLiteral("audio.mp4"), 2,
        {MovieFixtures::tone(1000, 2), MovieFixtures::tone(440, 2)},
        {"-streamid", "0:1", "-streamid", "1:3", "-streamid", "2:2", "-use_stream_ids_as_track_ids", "1"});
    if (source.isEmpty())
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movies");
    RecordingMetadata record;
    record.audioSourceURL = QUrl::fromLocalFile(source);
    record.audioSourceTracks = {{2, RecordingAudioSourceTrackRole::systemAudio},
                                {3, RecordingAudioSourceTrackRole::microphone}};
    record.mouseSamples = {{0, 0.5, 0.5, true}};
    o.stored[o.movie] = record;
    const auto doc = o.open(o.movie);
    ASSERT_EQ(doc->assetURL(), QUrl::fromLocalFile(source));

    QCoro::waitFor(doc->loadMetadata());
    EXPECT_NEAR(doc->duration().seconds().value_or(0), 2, 0.05);
    EXPECT_EQ(doc->trimStart(), MediaTime::zero());
    EXPECT_EQ(doc->trimEnd(), doc->duration());
    EXPECT_EQ(doc->naturalSize(), QSizeF(640, 360));
    EXPECT_EQ(doc->audioTrackRoles(), (std::vector<Role>{Role::microphone(), Role::systemAudio()}));
    EXPECT_TRUE(doc->hasMouseTrackingData());
    EXPECT_FALSE(doc->hasUnsavedChanges());
    const auto loaded = o.log.entries(QStringLiteral("Video metadata loaded"));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(contextValue(loaded[0], QStringLiteral("size")), QStringLiteral("640x360"));
    EXPECT_EQ(contextValue(loaded[0], QStringLiteral("audioTracks")), QStringLiteral("2"));

    // A second load keeps the whole movie again.
    doc->setTrimEnd(MediaTime::fromSeconds(1), true);
    QCoro::waitFor(doc->loadMetadata());
    EXPECT_EQ(doc->trimEnd(), doc->duration());
    EXPECT_FALSE(doc->hasUnsavedChanges());
}

// A GIF gets its size, frame count and length; the recording metadata and camera paths go even
// when some is stored for the file, and trims and roles are not touched.
TEST(VideoEditorMediaLoading, GifFactsClearTheRecordingMetadata) {
    Opened o;
    const QString gif = o.home.filePath(QStringLiteral("clip.gif"));
    if (!MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", gif}))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test GIF");
    RecordingMetadata record;
    record.mouseSamples = {{0, 0.5, 0.5, true}};
    o.stored[QUrl::fromLocalFile(gif)] = record;
    const auto doc = o.open(QUrl::fromLocalFile(gif));
    ASSERT_TRUE(doc->hasMouseTrackingData());
    doc->addZoom(0.2);

    QCoro::waitFor(doc->loadMetadata());
    EXPECT_FALSE(doc->recordingMetadata());
    EXPECT_FALSE(doc->hasMouseTrackingData());
    EXPECT_TRUE(doc->autoFocusPaths().empty());
    EXPECT_EQ(doc->naturalSize(), QSizeF(64, 48));
    EXPECT_EQ(doc->gifFrameCount(), 10);
    EXPECT_NEAR(doc->gifDuration(), 1.0, 0.001);
    EXPECT_EQ(doc->duration(), MediaTime::zero());
    EXPECT_TRUE(doc->audioTrackRoles().empty());
    EXPECT_TRUE(o.log.contains(QStringLiteral("GIF metadata loaded")));

    QSignalSpy extracting(doc.get(), &VideoEditorState::isExtractingFramesChanged);
    QCoro::waitFor(doc->extractFrames());
    EXPECT_TRUE(doc->frameThumbnails().empty());
    EXPECT_EQ(extracting.count(), 0) << "a GIF gets no strip";
}

// The strip spans the whole movie with the default profile's 25 upright frames of at most
// 120 × 68, flagged while it is taken; before the facts are loaded there is nothing to take.
TEST(VideoEditorMediaLoading, FrameStripAcrossTheMovie) {
    Opened o;
    const QString movie = MovieFixtures::movie(o.home.filePath(QString()), QStringLiteral("plain.mp4"), 2);
    if (movie.isEmpty())
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movies");
    const auto doc = o.open(QUrl::fromLocalFile(movie));
    QSignalSpy extracting(doc.get(), &VideoEditorState::isExtractingFramesChanged);
    QCoro::waitFor(doc->extractFrames());
    EXPECT_EQ(extracting.count(), 0) << "a strip taken with no length known";

    QCoro::waitFor(doc->loadMetadata());
    QCoro::waitFor(doc->extractFrames());
    EXPECT_EQ(extracting.count(), 2);
    EXPECT_FALSE(doc->isExtractingFrames());
    ASSERT_EQ(doc->frameThumbnails().size(), 25u);
    for (const QImage& frame : doc->frameThumbnails())
        EXPECT_TRUE(frame.width() <= 120 && frame.height() <= 68 && frame.width() >= 119)
            << frame.width() << "x" << frame.height();
    const auto logged = o.log.entries(QStringLiteral("Frame strip extracted"));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(contextValue(logged[0], QStringLiteral("strategy")), QStringLiteral("default"));
}

// Sound alone: the length, the whole range and the count rule's role; no picture, so the size
// stays 0 × 0 and the strip is empty under its own profile.
TEST(VideoEditorMediaLoading, SoundWithoutPicture) {
    Opened o;
    const QString clip = o.home.filePath(QStringLiteral("voice.m4a"));
    if (!MovieFixtures::ffmpeg({"-f", "lavfi", "-i", MovieFixtures::tone(440, 2), "-c:a", "aac", clip}))
        ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test clip");
    const auto doc = o.open(QUrl::fromLocalFile(clip));
    QCoro::waitFor(doc->loadMetadata());
    EXPECT_NEAR(doc->duration().seconds().value_or(0), 2, 0.1);
    EXPECT_EQ(doc->trimEnd(), doc->duration());
    EXPECT_EQ(doc->audioTrackRoles(), VideoEditorAudioTrackRole::roles(1));
    EXPECT_EQ(doc->naturalSize(), QSizeF(0, 0));
    const auto loaded = o.log.entries(QStringLiteral("Video metadata loaded"));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(contextValue(loaded[0], QStringLiteral("size")), QStringLiteral("0x0"));

    QCoro::waitFor(doc->extractFrames());
    EXPECT_TRUE(doc->frameThumbnails().empty());
    const auto strip = o.log.entries(QStringLiteral("Frame strip extracted"));
    ASSERT_EQ(strip.size(), 1u);
    EXPECT_EQ(contextValue(strip[0], QStringLiteral("strategy")), QStringLiteral("default-no-track"));
}

// A file that is no movie: one logged failure with the demuxer's text, the document stays
// usable with nothing set, and the file is left as it was.
TEST(VideoEditorMediaLoading, DamagedMovieLogsTheFailureAndKeepsTheFile) {
    Opened o;
    const QUrl broken = o.file(QStringLiteral("broken.mp4"), QByteArray("not a movie at all").repeated(50));
    const QByteArray before = MovieFixtures::digest(broken.toLocalFile());
    const auto doc = o.open(broken);

    QCoro::waitFor(doc->loadMetadata());
    const auto failed = o.log.entriesWithPrefix(QStringLiteral("Failed to load video metadata"));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_FALSE(o.log.contains(QStringLiteral("Video metadata loaded")));
    EXPECT_EQ(doc->duration(), MediaTime::zero());
    EXPECT_EQ(doc->naturalSize(), QSizeF(0, 0));
    doc->playback().seek(MediaTime::fromSeconds(3));
    EXPECT_EQ(doc->playbackState().currentTime(), MediaTime::zero());
    EXPECT_EQ(MovieFixtures::digest(broken.toLocalFile()), before);
}
