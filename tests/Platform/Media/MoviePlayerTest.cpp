#include "Platform/Media/MoviePlayer.h"

#include "MovieFixtures.h"
#include "Platform/Foundation/ProcessMemory.h"
#include "support/ImagePsnr.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A 2 s movie at 10 frames a second whose sound is lossless and says its own time: every sample
// of both channels is t ÷ 10.
QString rampMovie(const QTemporaryDir& dir, bool withSound = true) {
    const QString movie = dir.filePath(withSound ? QStringLiteral("ramp.mkv") : QStringLiteral("silent.mkv"));
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=10:duration=2"};
    if (withSound)
        args << QStringList{"-f", "lavfi", "-i", "aevalsrc=t/10|t/10:s=48000:d=2", "-c:a", "pcm_f32le"};
    args << QStringList{"-c:v", "mpeg4", "-q:v", "2", movie};
    return makeWithFfmpeg(args, 60000, QProcess::SeparateChannels).ok ? movie : QString();
}

// An output that has heard what the test says, and keeps what it was given.
class HeldSound final : public AudioPlaybackStream {
public:
    std::atomic<double> heard{0};
    std::atomic<int> resets{0};
    // Called on the player's thread after each write with the frames written so far.
    std::function<void(size_t)> onWrite;

    size_t write(std::span<const float> samples) override {
        size_t frames = 0, total = 0;
        {
            std::lock_guard lock(m_mutex);
            frames = std::min(samples.size() / channels, room());
            m_written.insert(m_written.end(), samples.begin(),
                             samples.begin() + ptrdiff_t(frames * channels));
            total = m_written.size() / channels;
        }
        if (onWrite)
            onWrite(total);
        return frames;
    }
    void setPaused(bool paused) override {
        std::lock_guard lock(m_mutex);
        m_calls += paused ? 'p' : 'u';
    }
    void reset() override {
        std::lock_guard lock(m_mutex);
        m_written.clear();
        heard = 0;
        ++resets;
        m_calls += 'r';
    }
    // What the player asked of the output, in order: p(ause), u(npause), r(eset).
    std::string calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    double playedSeconds() override { return heard; }
    std::vector<float> written() {
        std::lock_guard lock(m_mutex);
        return m_written;
    }

private:
    // A tenth of a second held beyond what was heard.
    size_t room() const {
        const auto held = int64_t(m_written.size() / channels) - int64_t(heard * sampleRate);
        return size_t(std::max<int64_t>(sampleRate / 10 - held, 0));
    }
    std::mutex m_mutex;
    std::vector<float> m_written;
    std::string m_calls;
};

// A player and what it handed out. `withSound` false: no output is offered, as without a server.
struct PlayedMovie {
    HeldSound* sound = nullptr;
    std::atomic<double> lastFrame{-1};
    std::atomic<uint64_t> lastSerial{0};
    std::atomic<int> soundsAsked{0};
    std::atomic<int> ends{0};
    std::mutex imageMutex;
    QImage lastImage;
    std::unique_ptr<MoviePlayer> player;
    QString error;

    explicit PlayedMovie(const QString& path, bool withSound = true) {
        MoviePlayer::Callbacks callbacks;
        callbacks.onFrame = [this](const QImage& image, double seconds, uint64_t serial) {
            {
                std::lock_guard lock(imageMutex);
                lastImage = image;
            }
            lastSerial = serial;
            lastFrame = seconds;
        };
        callbacks.onEnd = [this] { ++ends; };
        callbacks.openSound = [this, withSound]() -> std::unique_ptr<AudioPlaybackStream> {
            ++soundsAsked;
            if (!withSound)
                return nullptr;
            auto owned = std::make_unique<HeldSound>();
            sound = owned.get();
            return owned;
        };
        if (auto opened = MoviePlayer::open(path, std::move(callbacks)))
            player = std::move(*opened);
        else
            error = opened.error().message;
    }

    QImage image() {
        std::lock_guard lock(imageMutex);
        return lastImage;
    }
    // Seeks and waits for the frame of that seek; its time.
    std::optional<double> seekAndWait(double seconds) {
        lastFrame = -1;
        player->seek(seconds);
        const uint64_t serial = player->seekSerial();
        const auto done = [&] { return lastSerial == serial && lastFrame >= 0; };
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(2ms);
        return done() ? std::optional<double>(lastFrame) : std::nullopt;
    }
};

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace

// The ramp movie playing into a held output, its first frame shown (the opening's seek has reset
// the output).
class HeardRamp : public ::testing::Test {
protected:
    void SetUp() override {
        const QString movie = rampMovie(m_dir);
        ASSERT_FALSE(movie.isEmpty());
        m_played = std::make_unique<PlayedMovie>(movie);
        ASSERT_TRUE(m_played->player && m_played->sound);
        ASSERT_TRUE(waitFor([&] { return m_played->lastFrame == 0.0; }));
    }
    QTemporaryDir m_dir;
    std::unique_ptr<PlayedMovie> m_played;
};

// The sound times the picture: while nothing is heard the picture stands at its first frame (and
// the output is fed meanwhile); once a second has been heard, the picture and the time are there.
TEST_F(HeardRamp, ThePictureFollowsWhatTheSoundOutputHasPlayed) {
    PlayedMovie& played = *m_played;
    played.player->play();
    ASSERT_TRUE(waitFor([&] { return !played.sound->written().empty(); }));
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(played.lastFrame, 0.0);
    EXPECT_LT(played.player->currentTime(), 0.01);
    EXPECT_NEAR(played.sound->written().front(), 0.0f, 1e-4);

    played.sound->heard = 1.0;
    EXPECT_TRUE(waitFor([&] { return played.lastFrame >= 0.95; })) << played.lastFrame;
    EXPECT_LE(played.lastFrame, 1.0 + 1e-6);
    EXPECT_NEAR(played.player->currentTime(), 1.0, 1e-6);
}

// A seek drops what the output held and feeds it the sound from the target on; the time starts
// there. An output that stops playing hands the time over to the player's own clock.
TEST_F(HeardRamp, ASeekStartsTheSoundAtTheTargetAndAStalledOutputIsLeft) {
    PlayedMovie& played = *m_played;
    const int resets = played.sound->resets;
    played.player->seek(1.25);
    ASSERT_TRUE(waitFor([&] { return std::abs(played.lastFrame - 1.2) < 1e-6; }));
    EXPECT_EQ(played.sound->resets, resets + 1);
    played.player->play();
    // 80 ms in (past the tempo filter's fade-in) the sound says 1.33 s.
    constexpr size_t at = HeldSound::sampleRate * 8 / 100 * HeldSound::channels;
    ASSERT_TRUE(waitFor([&] { return played.sound->written().size() > at + 1; }));
    const std::vector<float> written = played.sound->written();
    EXPECT_NEAR(written[at], 0.133f, 2e-3);
    EXPECT_NEAR(written[at + 1], 0.133f, 2e-3);
    EXPECT_NEAR(played.player->currentTime(), 1.25, 1e-6);

    // Nothing heard for over a second: the picture goes on without the sound.
    EXPECT_TRUE(waitFor([&] { return played.player->currentTime() > 1.5; }, 4s));
    EXPECT_TRUE(waitFor([&] { return played.lastFrame >= 1.5; }, 2s));
}

// A seek a little ahead decodes on to its picture without going back to the key frame; the sound
// still starts at the target once playing starts.
TEST_F(HeardRamp, ASeekAheadDecodesOnAndTheSoundFollowsWhenPlaying) {
    PlayedMovie& played = *m_played;
    const auto before = played.player->statistics();
    ASSERT_TRUE(played.seekAndWait(0.5));
    EXPECT_DOUBLE_EQ(played.lastFrame, 0.5);
    EXPECT_LE(played.player->statistics().framesDecoded - before.framesDecoded, 6)
        << "decoded on from the picture shown, not again from the key frame";
    played.player->play();
    constexpr size_t at = HeldSound::sampleRate * 8 / 100 * HeldSound::channels;
    ASSERT_TRUE(waitFor([&] { return played.sound->written().size() > at + 1; }));
    const std::vector<float> written = played.sound->written();
    EXPECT_NEAR(written[at], 0.058f, 2e-3);
    EXPECT_NEAR(written[at + 1], 0.058f, 2e-3);
}

TEST(MoviePlayer, AMovieWithoutSoundOpensNoOutputAndPlaysOnItsOwnClock) {
    QTemporaryDir dir;
    const QString movie = rampMovie(dir, false);
    ASSERT_FALSE(movie.isEmpty());
    PlayedMovie played(movie);
    ASSERT_TRUE(played.player);
    EXPECT_EQ(played.soundsAsked, 0);
    played.player->play();
    EXPECT_TRUE(waitFor([&] { return played.lastFrame >= 0.3; }, 3s));
}

namespace {

// What the output was given `seconds` into the sound (past the tempo filter's fade-in).
float writtenAt(HeldSound& sound, double seconds) {
    const size_t at = size_t(seconds * HeldSound::sampleRate) * HeldSound::channels;
    waitFor([&] { return sound.written().size() > at; });
    const auto written = sound.written();
    return written.size() > at ? written[at] : std::nanf("");
}

} // namespace

// Every sound track is heard, each at its gain; a track that ends early leaves the others; mute
// and volume act on the mix.
TEST(MoviePlayer, MixesEveryTrackAtItsGainWithMuteAndVolumeAfter) {
    QTemporaryDir dir;
    // The third track lasts half a second.
    QStringList sounds{"aevalsrc=0.1|0.1:s=48000:d=2", "aevalsrc=0.2|0.2:s=48000:d=2",
                       "aevalsrc=0.4|0.4:s=48000:d=0.5"};
    const QString movie = MovieFixtures::movie(dir.path(), QStringLiteral("three.mkv"), 2, sounds);
    ASSERT_FALSE(movie.isEmpty());
    struct Case {
        std::vector<MoviePlayer::TrackGain> gains;
        float volume;
        bool muted;
        float early, late; // at 0.08 s and at 0.9 s
    };
    const Case cases[] = {
        {{}, 1, false, 0.7f, 0.3f},
        {{{1, 0}, {2, 0.5f}}, 1, false, 0.3f, 0.1f},
        {{{0, 0}, {7, 3}, {-1, 3}}, 0.5f, false, 0.3f, 0.1f}, // unknown tracks are left alone
        {{}, 1, true, 0, 0},
    };
    for (const Case& c : cases) {
        PlayedMovie played(movie);
        ASSERT_TRUE(played.player && played.sound) << played.error.toStdString();
        EXPECT_EQ(played.player->soundTrackCount(), 3);
        played.player->setTrackGains(c.gains);
        played.player->setVolume(c.volume);
        played.player->setMuted(c.muted);
        played.player->play();
        EXPECT_NEAR(writtenAt(*played.sound, 0.08), c.early, 2e-3);
        played.sound->heard = 0.85;
        EXPECT_NEAR(writtenAt(*played.sound, 0.9), c.late, 2e-3);
    }
}

// A track's sound goes where its times say: a hole in a track is silence and the sound after it
// comes at its own time, not straight after what came before; a track that starts late is
// preceded by silence.
TEST(MoviePlayer, PlacesATracksSoundByItsTimesAcrossGaps) {
    struct Case {
        const char* name;
        QString filter;                                 // on the ramp t ÷ 10
        std::vector<std::pair<double, float>> expected; // seconds into the output, value
    };
    const Case cases[] = {
        // No frames from 0.51 to 1.0 s.
        {"gap", QStringLiteral("aselect='not(between(t,0.5,1))'"), {{0.3, 0.03f}, {0.75, 0}, {1.2, 0.12f}}},
        // Its first frame at 0.4 s.
        {"late", QStringLiteral("asetpts=PTS+0.4/TB"), {{0.3, 0}, {0.6, 0.02f}, {1.0, 0.06f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString movie = dir.filePath(QStringLiteral("placed.mkv"));
        ASSERT_TRUE(
            MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=10:duration=2", "-f",
                                   "lavfi", "-i", "aevalsrc=t/10|t/10:s=48000:d=1.5", "-af", c.filter, "-c:a",
                                   "pcm_f32le", "-c:v", "mpeg4", "-q:v", "2", movie}));
        PlayedMovie played(movie);
        ASSERT_TRUE(played.player && played.sound) << played.error.toStdString();
        ASSERT_TRUE(waitFor([&] { return played.lastFrame == 0.0; })); // the opening's seek is done
        played.player->play();
        for (const auto& [seconds, value] : c.expected) {
            played.sound->heard = seconds - 0.05;
            EXPECT_NEAR(writtenAt(*played.sound, seconds), value, 2e-3) << "at " << seconds << " s";
        }
    }
}

// Sound already queued in the output belongs to the place before a seek: a play right after the
// seek leaves the output paused until the seek has dropped it, so the old place is never heard.
TEST_F(HeardRamp, APlayRightAfterASeekHearsNothingOfThePlaceBefore) {
    PlayedMovie& played = *m_played;
    played.player->play();
    played.sound->heard = 0.2;
    ASSERT_FALSE(std::isnan(writtenAt(*played.sound, 0.29)));
    played.player->pause();
    const size_t before = played.sound->calls().size();
    const int resets = played.sound->resets;
    played.player->seek(1.0);
    played.player->play();
    ASSERT_TRUE(waitFor([&] { return played.sound->resets > resets && !played.sound->written().empty(); }));
    ASSERT_TRUE(waitFor([&] { return played.sound->calls().find('u', before) != std::string::npos; }));
    const std::string after = played.sound->calls().substr(before);
    EXPECT_LT(after.find('r'), after.find('u')) << after;
    EXPECT_NEAR(writtenAt(*played.sound, 0.05), 0.105f, 2e-3); // the sound from 1.0 s on
}

// At twice the rate the sound runs through the movie twice as fast and the time follows it; the
// rate set while paused is kept for the play.
TEST_F(HeardRamp, PlaysAtTheRateWithTheSoundClockFollowing) {
    PlayedMovie& played = *m_played;
    played.player->setRate(2);
    EXPECT_EQ(played.player->rate(), 2);
    played.player->play();
    played.sound->heard = 0.25;
    EXPECT_NEAR(writtenAt(*played.sound, 0.3), 0.06f, 2e-3); // the movie at 0.6 s
    played.sound->heard = 0.5;
    EXPECT_TRUE(waitFor([&] { return played.lastFrame >= 0.9; })) << played.lastFrame;
    EXPECT_NEAR(played.player->currentTime(), 1.0, 0.01);
    played.player->setRate(100);
    EXPECT_EQ(played.player->rate(), MoviePlayer::fastestRate);
    played.player->setRate(0.01);
    EXPECT_EQ(played.player->rate(), MoviePlayer::slowestRate);
}

// A rate change while playing goes to the tempo filter without a gap in the sound, and the time
// follows the sound across it: what is heard at a moment is the movie's sound at the time shown.
TEST_F(HeardRamp, ARateChangeWhilePlayingLeavesNoGapAndTheTimeFollowsTheSound) {
    PlayedMovie& played = *m_played;
    played.player->play();
    played.sound->heard = 0.2;
    writtenAt(*played.sound, 0.29);
    played.player->setRate(2);
    played.sound->heard = 0.3;
    writtenAt(*played.sound, 0.39);
    played.sound->heard = 0.6;
    const float at = writtenAt(*played.sound, 0.69);
    ASSERT_FALSE(std::isnan(at));
    const auto written = played.sound->written();
    float lowest = 1;
    for (size_t i = size_t(0.05 * HeldSound::sampleRate) * 2; i < size_t(0.69 * HeldSound::sampleRate) * 2;
         ++i)
        lowest = std::min(lowest, written[i]);
    EXPECT_GT(lowest, 0.004f); // the ramp never falls back to silence
    // The tempo filter ripples a ramp a little: its mean over 20 ms.
    double sum = 0;
    const size_t middle = size_t(0.6 * HeldSound::sampleRate);
    for (size_t frame = middle - 480; frame < middle + 480; ++frame)
        sum += written[frame * 2];
    const double heardMovie = 10 * sum / 960;
    EXPECT_GT(heardMovie, 0.6 + 0.05); // part of it was played at twice the rate
    EXPECT_NEAR(played.player->currentTime(), heardMovie, 0.03);
}

// An output that plays what it is given at once keeps taking chunk after chunk: a rate changed
// meanwhile reaches the next chunk, not the next time the player comes round.
TEST_F(HeardRamp, ARateChangeReachesTheNextChunkWhileTheOutputTakesEverything) {
    PlayedMovie& played = *m_played;
    // The player's thread outlives the test by a little: the callback holds nothing of its scope
    // but the player, which it no longer touches once the rate is set (before 0.5 s is written).
    HeldSound* sound = played.sound;
    MoviePlayer* player = played.player.get();
    sound->onWrite = [sound, player, changed = false](size_t frames) mutable {
        sound->heard = double(frames) / HeldSound::sampleRate;
        if (!changed && frames >= size_t(0.3 * HeldSound::sampleRate)) {
            changed = true;
            player->setRate(2);
        }
    };
    played.player->play();
    const float at = writtenAt(*played.sound, 0.5);
    ASSERT_FALSE(std::isnan(at));
    EXPECT_GT(10 * at, 0.6)
        << "the movie's time heard 0.5 s into the sound"; // 0.3 + 2 × 0.2, less the filter's delay
}

// Without an output (no sound server) a movie with sound plays silent on the wall clock, at its rate.
TEST(MoviePlayer, WithoutAnOutputPlaysSilentAtTheRightSpeed) {
    QTemporaryDir dir;
    const QString movie = rampMovie(dir);
    ASSERT_FALSE(movie.isEmpty());
    PlayedMovie played(movie, false);
    ASSERT_TRUE(played.player);
    EXPECT_EQ(played.soundsAsked, 1);
    ASSERT_TRUE(played.seekAndWait(0.2));
    const auto start = std::chrono::steady_clock::now();
    played.player->setRate(2);
    played.player->play();
    std::this_thread::sleep_for(500ms);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NEAR(played.player->currentTime(), 0.2 + 2 * wall, 0.1);
    EXPECT_TRUE(waitFor([&] { return played.lastFrame >= 1.0; }, 2s)) << played.lastFrame;
    EXPECT_TRUE(waitFor([&] { return played.ends == 1; }, 3s));
    EXPECT_FALSE(played.player->isPlaying());
    EXPECT_DOUBLE_EQ(played.player->currentTime(), played.player->duration());
}

// A seek shows the frame on screen at the asked time, and that frame's pixels are the ones the
// ffmpeg tool decodes there, between key frames too.
TEST(MoviePlayer, ExactSeeksShowTheFrameOfTheAskedTime) {
    QTemporaryDir dir;
    const QString movie = MovieFixtures::movie(dir.path(), QStringLiteral("seek.mp4"), 6);
    ASSERT_FALSE(movie.isEmpty());
    PlayedMovie played(movie, false);
    ASSERT_TRUE(played.player);
    std::mt19937 random(89);
    std::uniform_real_distribution<double> times(0, 5.95);
    for (int i = 0; i < 30; ++i) {
        const double t = times(random);
        const auto shown = played.seekAndWait(t);
        ASSERT_TRUE(shown) << t;
        EXPECT_LE(*shown, t + 1e-6);
        EXPECT_GT(*shown, t - 1.0 / 30 - 1e-6);
        const QImage reference = MovieFixtures::ffmpegFrame(movie, *shown, dir.path());
        EXPECT_GE(imagePsnr(played.image(), reference), 40) << "at " << t << " shown " << *shown;
    }
}

// A hundred scrub requests in 50 ms end on the last one's frame after a few seeks.
TEST(MoviePlayer, ScrubbingIsMergedToTheLatestRequest) {
    QTemporaryDir dir;
    const QString movie = MovieFixtures::movie(dir.path(), QStringLiteral("scrub.mp4"), 6);
    ASSERT_FALSE(movie.isEmpty());
    PlayedMovie played(movie, false);
    ASSERT_TRUE(played.player && played.seekAndWait(0));
    const auto before = played.player->statistics();
    double target = 0;
    // Paced by the clock, not by sleeps that a loaded machine stretches: the requests stay within
    // their 50 ms however late this thread runs.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        target = 0.5 + i * 0.05;
        played.player->seek(target);
        std::this_thread::sleep_until(start + (i + 1) * 500us);
    }
    const uint64_t serial = played.player->seekSerial();
    ASSERT_TRUE(waitFor([&] { return played.lastSerial == serial; }));
    EXPECT_LE(played.lastFrame, target + 1e-6);
    EXPECT_GT(played.lastFrame, target - 1.0 / 30 - 1e-6);
    // Reached by decoding on from one request to the next: still the exact picture.
    EXPECT_GE(imagePsnr(played.image(), MovieFixtures::ffmpegFrame(movie, played.lastFrame, dir.path())), 40);
    const auto after = played.player->statistics();
    EXPECT_LE(after.seeks - before.seeks, 10);
    EXPECT_GE(after.seeks - before.seeks, 1);
    EXPECT_LT(after.framesDecoded - before.framesDecoded, 10 * 61);
    EXPECT_EQ(after.decodeErrors, 0);
}

// A scrub's next seek does not wait for the one under way: that one stops where it is.
TEST(MoviePlayer, ANewerSeekStopsTheOneUnderWay) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("long-gop.mp4"));
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10",
                                       "-c:v", "libx264", "-preset", "ultrafast", "-g", "300", movie}));
    PlayedMovie played(movie, false);
    ASSERT_TRUE(played.player && played.seekAndWait(0));
    const auto before = played.player->statistics();
    // 9.9 s needs every one of the 297 pictures from the key frame at 0.
    played.player->seek(9.9);
    ASSERT_TRUE(
        waitFor([&] { return played.player->statistics().framesDecoded > before.framesDecoded + 5; }));
    const auto next = played.seekAndWait(0.1);
    ASSERT_TRUE(next);
    EXPECT_NEAR(*next, 0.1, 1.0 / 30);
    EXPECT_LT(played.player->statistics().framesDecoded - before.framesDecoded, 200)
        << "the seek to 9.9 s ran on after the newer one was asked for";
}

// After a seek the time starts at the target and only goes forward, and no frame of the position
// left is handed out under the new seek's serial.
TEST(MoviePlayer, TimeNeverRunsBackAfterASeek) {
    QTemporaryDir dir;
    const QString movie = MovieFixtures::movie(dir.path(), QStringLiteral("time.mp4"), 6);
    ASSERT_FALSE(movie.isEmpty());
    std::atomic<bool> olderFrame{false};
    std::atomic<double> floor{0};
    std::atomic<uint64_t> floorSerial{0};
    MoviePlayer::Callbacks callbacks;
    callbacks.onFrame = [&](const QImage&, double seconds, uint64_t serial) {
        if (serial == floorSerial && seconds < floor - 1.0 / 30 - 1e-6)
            olderFrame = true;
    };
    auto player = MoviePlayer::open(movie, std::move(callbacks));
    ASSERT_TRUE(player);
    (*player)->play();
    for (const double target : {4.0, 1.0, 3.0, 0.5}) {
        floor = target;
        (*player)->seek(target);
        floorSerial = (*player)->seekSerial();
        double last = target;
        for (int i = 0; i < 40; ++i) {
            const double now = (*player)->currentTime();
            EXPECT_GE(now, last) << "after the seek to " << target;
            last = now;
            std::this_thread::sleep_for(5ms);
        }
    }
    EXPECT_FALSE(olderFrame);
}

// A clip stored turned a quarter plays upright, as the ffmpeg tool shows it, and frames come at
// the size asked for, never above the movie's.
TEST(MoviePlayer, TurnsRotatedClipsUprightAndHandsFramesAtTheAskedSize) {
    QTemporaryDir dir;
    const QString plain = MovieFixtures::movie(dir.path(), QStringLiteral("plain.mp4"), 2);
    const QString rotated = dir.filePath(QStringLiteral("rotated.mp4"));
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated}));
    PlayedMovie played(rotated, false);
    ASSERT_TRUE(played.player);
    EXPECT_EQ(played.player->naturalSize(), QSize(360, 640));
    ASSERT_TRUE(played.seekAndWait(0));
    EXPECT_EQ(played.image().size(), QSize(360, 640));
    EXPECT_GE(imagePsnr(played.image(), MovieFixtures::ffmpegFrame(rotated, 0, dir.path())), 40);

    struct Case {
        QSize asked, got;
    };
    for (const Case& c : {Case{{180, 320}, {180, 320}}, Case{{1000, 1000}, {360, 640}},
                          Case{{360, 100}, {56, 100}}, Case{{}, {360, 640}}}) {
        const int frames = played.lastSerial;
        played.lastFrame = -1;
        played.player->setOutputSize(c.asked); // paused: the frame is handed again
        ASSERT_TRUE(waitFor([&] { return played.lastFrame >= 0; })) << frames;
        EXPECT_EQ(played.image().size(), c.got) << c.asked.width() << "x" << c.asked.height();
    }
    played.player->setOutputSize({320, 320});
    played.player->play();
    EXPECT_TRUE(waitFor([&] { return played.lastFrame > 0.5; }));
    EXPECT_EQ(played.image().size(), QSize(180, 320));
}

// Files that are no movie, or would cost more than a movie may, are refused with the demuxer's
// text, and left as they were.
TEST(MoviePlayer, RefusesFilesThatAreNoMovie) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // An index overwritten: the movie's "moov" box filled with noise.
    const QString index = MovieFixtures::movie(dir.path(), QStringLiteral("index.mp4"), 1);
    ASSERT_FALSE(index.isEmpty());
    {
        QFile file(index);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const auto at = bytes.indexOf("moov");
        ASSERT_GT(at, 0);
        for (auto i = at + 4; i < bytes.size(); ++i)
            bytes[i] = char(0x5a ^ (i * 7));
        file.seek(0);
        file.write(bytes);
    }
    // A movie whose container claims a picture of 30000 × 30000 (1.3 GB a frame).
    const QString huge = MovieFixtures::movie(dir.path(), QStringLiteral("huge.mkv"), 1);
    ASSERT_FALSE(huge.isEmpty());
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const QByteArray width("\xB0\x82\x02\x80", 4), height("\xBA\x82\x01\x68", 4);
        ASSERT_GT(bytes.indexOf(width), 0);
        ASSERT_GT(bytes.indexOf(height), 0);
        bytes.replace(width, QByteArray("\xB0\x82\x75\x30", 4))
            .replace(height, QByteArray("\xBA\x82\x75\x30", 4));
        file.seek(0);
        file.write(bytes);
    }
    struct Case {
        QString path;
        QString says;
    };
    const Case cases[] = {
        {write("text.mp4", "not a movie at all, just some words\n"), "Invalid data"},
        {write("empty.mov", {}), "Invalid data"},
        {index, "no picture"},
        {huge, "16384"},
        {dir.filePath("missing.mp4"), "No such file"},
    };
    for (const Case& c : cases) {
        const QByteArray before = MovieFixtures::digest(c.path);
        PlayedMovie played(c.path);
        EXPECT_FALSE(played.player) << c.path.toStdString();
        EXPECT_TRUE(played.error.contains(c.says))
            << c.path.toStdString() << ": " << played.error.toStdString();
        EXPECT_EQ(played.soundsAsked, 0);
        EXPECT_EQ(MovieFixtures::digest(c.path), before);
    }
}

// A movie cut at 60 % plays to the break and ends there; a seek past it lands on the last frame.
TEST(MoviePlayer, ACutMoviePlaysToItsBreakAndEnds) {
    QTemporaryDir dir;
    const QString whole =
        MovieFixtures::movie(dir.path(), QStringLiteral("cut.mkv"), 6, {MovieFixtures::tone(440, 6)});
    ASSERT_FALSE(whole.isEmpty());
    {
        QFile file(whole);
        ASSERT_TRUE(file.resize(file.size() * 6 / 10));
    }
    PlayedMovie played(whole, false);
    ASSERT_TRUE(played.player) << played.error.toStdString();
    const auto last = played.seekAndWait(5.5);
    ASSERT_TRUE(last);
    EXPECT_GT(*last, 2.5);
    EXPECT_LT(*last, 4.5);
    ASSERT_TRUE(played.seekAndWait(*last - 0.5));
    played.player->play();
    ASSERT_TRUE(waitFor([&] { return played.ends == 1; }, 5s));
    EXPECT_FALSE(played.player->isPlaying());
    EXPECT_NEAR(played.lastFrame, *last, 0.1);
    EXPECT_NEAR(played.player->currentTime(), *last, 0.1);
}

// Closing during a long seek returns at once; no callback comes after.
TEST(MoviePlayer, ClosingDuringASeekStopsItsCallbacksAtOnce) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("long-gop.mp4"));
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=10",
                                       "-c:v", "libx264", "-preset", "ultrafast", "-g", "300", movie}));
    std::atomic<int> afterClose{0};
    std::atomic<bool> closed{false};
    MoviePlayer::Callbacks callbacks;
    callbacks.onFrame = [&](const QImage&, double, uint64_t) {
        if (closed)
            ++afterClose;
    };
    auto player = MoviePlayer::open(movie, std::move(callbacks));
    ASSERT_TRUE(player);
    (*player)->seek(9.9);
    std::this_thread::sleep_for(30ms);
    // How long the close takes is timed by bench_video_seek (close_during_seek_ms).
    player->reset();
    closed = true;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(afterClose, 0);
}

// A variable frame rate: 30 a second for a second, then 10 a second; each frame at its own time.
TEST(MoviePlayer, VariableFrameRatesShowEachFrameAtItsOwnTime) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("vfr.mkv"));
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=2", "-vf",
                                       "setpts='if(lt(N,30),N/30,1+(N-30)/10)/TB'", "-fps_mode",
                                       "passthrough", "-c:v", "libx264", "-g", "60", movie}));
    PlayedMovie played(movie, false);
    ASSERT_TRUE(played.player);
    for (const auto& [asked, shown] : {std::pair{0.5, 0.5}, {1.25, 1.2}, {1.39, 1.3}, {2.05, 2.0}}) {
        const auto at = played.seekAndWait(asked);
        ASSERT_TRUE(at);
        EXPECT_NEAR(*at, shown, 1e-3) << asked;
    }
}

// Pictures whose headers are damaged are skipped and counted; the rest plays to the end.
TEST(MoviePlayer, DamagedPicturesAreSkippedAndCounted) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("damaged.avi"));
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=3",
                                       "-c:v", "mpeg4", "-g", "30", movie}));
    {
        QFile file(movie);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        int chunks = 0;
        for (auto at = bytes.indexOf("00dc"); at >= 0; at = bytes.indexOf("00dc", at + 4))
            if (++chunks % 10 == 5) // every tenth picture's header, after the chunk's size
                bytes.replace(at + 8, 12, QByteArray(12, 0x55));
        ASSERT_GT(chunks, 80);
        file.seek(0);
        file.write(bytes);
    }
    PlayedMovie played(movie, false);
    ASSERT_TRUE(played.player) << played.error.toStdString();
    played.player->setRate(MoviePlayer::fastestRate);
    played.player->play();
    ASSERT_TRUE(waitFor([&] { return played.ends == 1; }, 10s));
    EXPECT_GT(played.lastFrame, 2.8);
    EXPECT_GE(played.player->statistics().decodeErrors, 5);
    EXPECT_GE(played.player->statistics().framesDecoded, 60);
}

namespace {

// An editor's movie played, the release once no window is shown giving back what its decoding
// freed, then the next editor's: it plays and shows the same frames. Exits with 0 when it does.
[[noreturn]] void playAgainAfterTheRelease() {
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::exit(1);
    };
    QTemporaryDir dir;
    const QString movie = MovieFixtures::movie(dir.path(), QStringLiteral("again.mp4"), 2);
    if (movie.isEmpty())
        fail("no movie");
    ProcessMemory::releaseUnusedPages(); // the launch's, before any movie
    QImage first;
    {
        PlayedMovie played(movie, false);
        if (!played.player || !played.seekAndWait(1.0))
            fail("the first movie shows no frame");
        first = played.image();
    }
    ProcessMemory::releaseUnusedPages();
    PlayedMovie again(movie, false);
    if (!again.player || !again.seekAndWait(1.0))
        fail("the movie opened after the release shows no frame");
    if (imagePsnr(again.image(), first) < 40)
        fail("the movie opened after the release shows another frame");
    again.player->play();
    if (!waitFor([&] { return again.lastFrame >= 1.3; }, 5s))
        fail("the movie opened after the release does not play");
    std::exit(0);
}

} // namespace

// In a process of its own, so that its first release is the launch's.
TEST(MoviePlayer, AMovieOpenedAfterTheIdleReleasePlaysAsBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(playAgainAfterTheRelease(), ::testing::ExitedWithCode(0), "");
}
