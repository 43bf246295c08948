/*
 * Builds small movies with ffmpeg in a temporary directory and checks what MovieStreamFacts::read
 * reports about them. The first test derives a turned copy and a Matroska copy from one encoded
 * file, so each later check depends on the earlier ffmpeg runs having succeeded. The second covers
 * input without a picture, a file that holds no movie and a path that doesn't exist. A failed read
 * is falsy and carries an error message.
 */
#include "Platform/Media/MovieStreamFacts.h"
#include "support/FfmpegFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// -y overwrites an existing output instead of asking, which would stall an unattended run.
bool ffmpeg(const QStringList& arguments) {
    return makeWithFfmpeg(QStringList{"-v", "error", "-y"} + arguments, 60000, QProcess::SeparateChannels).ok;
}

const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=10:duration=2"};
const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};

TEST(MovieStreamFactsTest, TurnedSizeTrackIdsAndDataRate) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.mp4"));
    const QString portrait = dir.filePath(QStringLiteral("portrait.mp4"));
    // The inputs are numbered in the order they are joined: picture 0, tones 1 and 2. Output
    // stream 1 gets track ID 3 and stream 2 gets ID 2, so the expected {3, 2} tells container IDs
    // in stream order apart from stream indexes or a sorted list.
    ASSERT_TRUE(ffmpeg(picture + tone + tone +
                       QStringList{"-map",
                                   "0",
                                   "-map",
                                   "1",
                                   "-map",
                                   "2",
                                   "-c:v",
                                   "mpeg4",
                                   "-b:v",
                                   "2M",
                                   "-c:a",
                                   "aac",
                                   "-streamid",
                                   "1:3",
                                   "-streamid",
                                   "2:2",
                                   "-use_stream_ids_as_track_ids",
                                   "1",
                                   "-streamid",
                                   "0:1",
                                   plain}));
    ASSERT_TRUE(ffmpeg({"-i", plain, "-map", "0", "-c", "copy", "-metadata:s:v:0", "rotate=90", portrait}));

    const auto facts = MovieStreamFacts::read(plain);
    ASSERT_TRUE(facts) << facts.error().message.toStdString();
    EXPECT_TRUE(facts->hasVideoTrack);
    EXPECT_EQ(facts->displayedSize(), QSize(320, 180));
    EXPECT_EQ(facts->audioTrackIDs, (std::vector<int>{3, 2}));
    EXPECT_EQ(facts->audioStreams, 2);
    EXPECT_NEAR(facts->durationSeconds, 2.0, 0.1);
    // Bytes times 8 over seconds gives bits per second. The file also holds two sound tracks, so
    // the picture's own rate must stay below this.
    const double wholeFileRate = QFile(plain).size() * 8.0 / facts->durationSeconds;
    EXPECT_GT(facts->videoDataRate, 0.3 * wholeFileRate);
    EXPECT_LT(facts->videoDataRate, wholeFileRate);

    // Matroska keeps no rate per track: the container's stands in.
    const QString matroska = dir.filePath(QStringLiteral("plain.mkv"));
    // Only the picture is mapped, so the rate of the whole file comes close to that of its one
    // track.
    ASSERT_TRUE(ffmpeg({"-i", plain, "-map", "0:v", "-c", "copy", matroska}));
    const auto fromContainer = MovieStreamFacts::read(matroska);
    ASSERT_TRUE(fromContainer);
    EXPECT_NEAR(fromContainer->videoDataRate, QFile(matroska).size() * 8.0 / fromContainer->durationSeconds,
                0.2 * fromContainer->videoDataRate);

    const auto turned = MovieStreamFacts::read(portrait);
    ASSERT_TRUE(turned);
    // Either 1 or 3 quarter turns pass, as both swap the sides: 320x180 becomes 180x320.
    EXPECT_EQ(turned->videoQuarterTurns % 2, 1);
    EXPECT_EQ(turned->displayedSize(), QSize(180, 320));
}

TEST(MovieStreamFactsTest, SoundOnlyDamagedAndNoMovie) {
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("sound.m4a"));
    ASSERT_TRUE(ffmpeg(tone + QStringList{"-c:a", "aac", sound}));
    const auto facts = MovieStreamFacts::read(sound);
    ASSERT_TRUE(facts);
    EXPECT_FALSE(facts->hasVideoTrack);
    // Not the same as a default QSize, which is (-1, -1).
    EXPECT_EQ(facts->displayedSize(), QSize(0, 0));
    EXPECT_EQ(facts->audioTrackIDs.size(), 1u);
    EXPECT_NEAR(facts->durationSeconds, 2.0, 0.1);
    EXPECT_EQ(facts->videoDataRate, 0);

    const QString text = dir.filePath(QStringLiteral("notes.mp4"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a movie at all");
    file.close();
    const auto notMovie = MovieStreamFacts::read(text);
    ASSERT_FALSE(notMovie);
    EXPECT_FALSE(notMovie.error().message.isEmpty());
    EXPECT_FALSE(MovieStreamFacts::read(dir.filePath(QStringLiteral("missing.mp4"))));
}

} // namespace
