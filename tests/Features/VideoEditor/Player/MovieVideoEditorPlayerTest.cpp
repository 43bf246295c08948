#include "Features/VideoEditor/Player/MovieVideoEditorPlayer.h"
#include "Features/VideoEditor/Document/DocumentFixture.h"
#include "Platform/Media/MovieFixtures.h"
#include "Platform/Media/MoviePlayer.h"
#include "support/ImagePsnr.h"
#include "support/PeerSkip.h"
#include "support/WaitUntil.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

MediaTime sec(double s) {
    return MediaTime::fromSeconds(s);
}

// A document over a 4 s movie with two tones, played by the real player without a sound
// output (the steady clock paces it), its facts loaded.
class DocumentOverMovie : public ::testing::Test {
protected:
    void SetUp() override {
        movie = MovieFixtures::movie(o.home.filePath(QString()), QStringLiteral("tones.mp4"), 4,
                                     {MovieFixtures::tone(1000, 4), MovieFixtures::tone(440, 4)});
        if (movie.isEmpty())
            ZR_SKIP_WITHOUT_PEER("ffmpeg cannot make the test movies");
        o.makePlayer = [this](const QUrl& asset) {
            auto p = std::make_unique<MovieVideoEditorPlayer>(asset.toLocalFile(), [] { return nullptr; });
            player = p.get();
            return p;
        };
        doc = o.open(QUrl::fromLocalFile(movie));
        ASSERT_TRUE(player && player->moviePlayer()) << "the movie did not open";
        QCoro::waitFor(doc->loadMetadata());
        ASSERT_NEAR(doc->duration().seconds().value_or(0), 4, 0.05);
    }
    // The frame of the current seek, once it is shown.
    bool frameAt(MediaTime time) {
        return waitUntil([&] { return !player->frame().isNull() && player->frameTime() == time; }, 10000);
    }

    Opened o;
    QString movie;
    MovieVideoEditorPlayer* player = nullptr;
    std::unique_ptr<VideoEditorState> doc;
};

} // namespace

// Seeks land on the kept range's ends with the frame of that time; the same time asked twice
// is announced once, and each ask still reaches the player.
TEST_F(DocumentOverMovie, SeeksAreClampedToTheTrimRangeAndAnnouncedOnce) {
    doc->setTrimStart(sec(1), false);
    doc->setTrimEnd(sec(3), false);
    std::vector<MediaTime> announced;
    QObject::connect(&doc->playbackState(), &VideoEditorPlaybackState::currentTimeChanged,
                     [&](MediaTime t) { announced.push_back(t); });

    doc->playback().seek(sec(0.2));
    EXPECT_EQ(doc->playbackState().currentTime(), sec(1));
    ASSERT_TRUE(frameAt(sec(1))) << "no frame at the range's start";
    const QImage expected = MovieFixtures::ffmpegFrame(movie, 1, o.home.filePath(QString()));
    EXPECT_GE(imagePsnr(player->frame(), expected), 40);

    const uint64_t serial = player->moviePlayer()->seekSerial();
    doc->playback().seek(sec(9));
    doc->playback().seek(sec(9));
    EXPECT_EQ(doc->playbackState().currentTime(), sec(3));
    // The trim had put the playhead on 1 s already: only the move to 3 s is announced.
    EXPECT_EQ(announced, std::vector<MediaTime>{sec(3)}) << "the second seek to 3 s was announced again";
    EXPECT_EQ(player->moviePlayer()->seekSerial(), serial + 2);
}

// Stepping past either end stops there and still seeks; 0.4 s before the end lands on the end.
TEST_F(DocumentOverMovie, SteppingStopsAtTheEnds) {
    doc->setTrimEnd(sec(3.5), false);
    doc->playback().seek(MediaTime::zero());
    const uint64_t serial = player->moviePlayer()->seekSerial();
    doc->playback().stepTimeline(-1);
    EXPECT_EQ(doc->playbackState().currentTime(), MediaTime::zero());
    EXPECT_EQ(player->moviePlayer()->seekSerial(), serial + 1);

    doc->playback().seek(sec(3.1));
    doc->playback().stepTimeline(0.4);
    EXPECT_EQ(doc->playbackState().currentTime(), sec(3.5));
    doc->playback().stepTimeline(5);
    EXPECT_EQ(doc->playbackState().currentTime(), sec(3.5));
    EXPECT_FALSE(doc->playbackState().isPlaying());
    EXPECT_TRUE(
        waitUntil([&] { return player->frameTime() <= sec(3.5) && player->frameTime() > sec(3.4); }, 10000))
        << player->frameTime().seconds().value_or(-1);
}

// Inside a 2× segment play starts at rate 2 at once; without sound the steady clock covers two
// seconds of the movie a second, and the playhead only moves on.
TEST_F(DocumentOverMovie, PlaysAtTheSegmentsRateSilentlyOnTheWallClock) {
    ASSERT_TRUE(doc->addSpeed(0, 4, 2));
    doc->playback().seek(sec(0.5));
    ASSERT_TRUE(frameAt(sec(0.5)));
    EXPECT_EQ(o.log.entries(QStringLiteral("Preview plays without sound")).size(), 1u);

    // What the playhead said and when, on the wall clock.
    std::vector<std::pair<qint64, double>> heard;
    QElapsedTimer wall;
    QObject::connect(player, &VideoEditorPlayer::timeChanged,
                     [&](MediaTime t) { heard.emplace_back(wall.elapsed(), t.seconds().value_or(-1)); });
    wall.start();
    doc->playback().play();
    EXPECT_EQ(player->rate(), 2);
    EXPECT_EQ(player->moviePlayer()->rate(), 2);
    // Timed from the playhead's first step: on a loaded machine the first pictures may take a while.
    const auto firstStep = [&] {
        return std::find_if(heard.begin(), heard.end(), [](const auto& h) { return h.second > 0.5 + 1e-6; });
    };
    ASSERT_TRUE(waitUntil(
        [&] { return firstStep() != heard.end() && wall.elapsed() - firstStep()->first >= 1000; }, 10000));
    doc->playback().pause();
    const auto [fromMs, from] = *firstStep();
    const auto [toMs, to] = heard.back();
    const double ratio = (to - from) / (double(toMs - fromMs) / 1000);
    EXPECT_NEAR(ratio, 2, 0.35) << to - from << " s of the movie in " << toMs - fromMs << " ms";
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })) << "the playhead ran backwards";
    EXPECT_EQ(player->rate(), 0);
    EXPECT_EQ(o.log.entries(QStringLiteral("Preview plays without sound")).size(), 1u);
}

// Played to the end of the kept range: paused and back at its start.
TEST_F(DocumentOverMovie, TheEndOfTheRangePausesAndReturnsToTheStart) {
    doc->setTrimStart(sec(2), false);
    doc->setTrimEnd(sec(2.5), false);
    doc->playback().seek(sec(2));
    doc->playback().play();
    ASSERT_TRUE(waitUntil([&] { return !doc->playbackState().isPlaying(); }, 10000));
    EXPECT_EQ(doc->playbackState().currentTime(), sec(2));
    EXPECT_EQ(player->rate(), 0);
}

// A drag's many scrubs end on the last one's frame; frames of positions left since are never
// shown, and the player merges the requests into a few seeks.
TEST_F(DocumentOverMovie, ScrubbingShowsOnlyTheLastPositionsFrame) {
    doc->playback().startScrubbing();
    std::vector<MediaTime> shown;
    QObject::connect(player, &VideoEditorPlayer::frameChanged, [&] { shown.push_back(player->frameTime()); });
    const int64_t seeksBefore = player->moviePlayer()->statistics().seeks;
    for (int i = 0; i < 100; ++i)
        doc->playback().scrub(sec(0.5 + i / 30.0)); // on frames
    doc->playback().endScrubbing();
    const MediaTime last = sec(0.5 + 99 / 30.0);
    ASSERT_TRUE(frameAt(last)) << player->frameTime().seconds().value_or(-1);
    for (const MediaTime& t : shown)
        EXPECT_EQ(t, last) << "a frame of an older scrub was shown";
    EXPECT_EQ(doc->playbackState().currentTime(), last);
    EXPECT_LE(player->moviePlayer()->statistics().seeks - seeksBefore, 5);
    const QImage expected = MovieFixtures::ffmpegFrame(movie, *last.seconds(), o.home.filePath(QString()));
    EXPECT_GE(imagePsnr(player->frame(), expected), 40);
}

// Frames arrive scaled to fit the surface, aspect kept.
TEST_F(DocumentOverMovie, FramesAtTheSurfacesSize) {
    player->setOutputSize(QSize(320, 320));
    doc->playback().seek(sec(1));
    ASSERT_TRUE(waitUntil([&] { return player->frame().size() == QSize(320, 180); }, 10000))
        << player->frame().width() << "x" << player->frame().height();
}

// A file that is no movie: the player does nothing, with the demuxer's text kept and logged once;
// the file is left as it was.
TEST(MovieVideoEditorPlayer, AFileThatIsNoMovieGivesAnIdlePlayer) {
    Opened o;
    const QUrl broken = o.file(QStringLiteral("broken.mp4"), QByteArray("not a movie").repeated(100));
    const QByteArray before = MovieFixtures::digest(broken.toLocalFile());
    MovieVideoEditorPlayer player(broken.toLocalFile(), [] { return nullptr; });
    ASSERT_TRUE(player.openError());
    EXPECT_FALSE(player.openError()->message.isEmpty());
    EXPECT_EQ(o.log.entries(QStringLiteral("Preview cannot open the movie")).size(), 1u);
    player.setRate(2);
    player.seek(sec(1));
    player.setAudioTrackGains(AudioTrackGains{{{0, 0.5f}}});
    EXPECT_EQ(player.rate(), 0);
    EXPECT_EQ(player.currentTime(), MediaTime::zero());
    EXPECT_EQ(MovieFixtures::digest(broken.toLocalFile()), before);
}
