#include "Platform/Media/MoviePlayer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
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
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    return p.waitForFinished(60000) && p.exitCode() == 0 ? movie : QString();
}

// An output that has heard what the test says, and keeps what it was given.
class HeldSound final : public AudioPlaybackStream {
public:
    std::atomic<double> heard{0};
    std::atomic<int> resets{0};

    size_t write(std::span<const float> samples) override {
        std::lock_guard lock(m_mutex);
        const size_t frames = std::min(samples.size() / channels, room());
        m_written.insert(m_written.end(), samples.begin(), samples.begin() + ptrdiff_t(frames * channels));
        return frames;
    }
    void setPaused(bool) override {}
    void reset() override {
        std::lock_guard lock(m_mutex);
        m_written.clear();
        heard = 0;
        ++resets;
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
};

struct PlayedMovie {
    HeldSound* sound = nullptr;
    std::atomic<double> lastFrame{-1};
    std::atomic<int> soundsAsked{0};
    std::unique_ptr<MoviePlayer> player;

    explicit PlayedMovie(const QString& path) {
        MoviePlayer::Callbacks callbacks;
        callbacks.onFrame = [this](const QImage&, double seconds, uint64_t) { lastFrame = seconds; };
        callbacks.openSound = [this] {
            ++soundsAsked;
            auto owned = std::make_unique<HeldSound>();
            sound = owned.get();
            return owned;
        };
        if (auto opened = MoviePlayer::open(path, std::move(callbacks)))
            player = std::move(*opened);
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

// The sound times the picture: while nothing is heard the picture stands at its first frame (and
// the output is fed meanwhile); once a second has been heard, the picture and the time are there.
TEST(MoviePlayer, ThePictureFollowsWhatTheSoundOutputHasPlayed) {
    QTemporaryDir dir;
    const QString movie = rampMovie(dir);
    ASSERT_FALSE(movie.isEmpty());
    PlayedMovie played(movie);
    ASSERT_TRUE(played.player);
    ASSERT_TRUE(played.sound);
    ASSERT_TRUE(waitFor([&] { return played.lastFrame == 0.0; }));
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
TEST(MoviePlayer, ASeekStartsTheSoundAtTheTargetAndAStalledOutputIsLeft) {
    QTemporaryDir dir;
    const QString movie = rampMovie(dir);
    ASSERT_FALSE(movie.isEmpty());
    PlayedMovie played(movie);
    ASSERT_TRUE(played.player && played.sound);
    ASSERT_TRUE(waitFor([&] { return played.lastFrame == 0.0; }));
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
