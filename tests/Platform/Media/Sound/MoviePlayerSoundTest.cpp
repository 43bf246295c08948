#include "Platform/Audio/AudioCapture.h"
#include "Platform/Media/MovieFixtures.h"
#include "Platform/Media/MoviePlayer.h"
#include "support/PeerSkip.h"
#include "support/TestTone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool haveServer() {
    return !qEnvironmentVariable("PULSE_SERVER").isEmpty() && TestTone::pactl({QStringLiteral("info")});
}

// A null sink of this test's own as the default of our sound connection, so that nothing another
// test plays is heard in its monitor.
QString speakers() {
    return QStringLiteral("zr_test_player_%1").arg(QCoreApplication::applicationPid());
}

// What our speakers play, from their monitor: float stereo at 48 kHz.
class MonitorRecording {
public:
    bool start() {
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--device=%1.monitor").arg(speakers()), "--format=float32le",
                       "--rate=48000", "--channels=2", "--raw", "--latency-msec=20"});
        if (!m_parec.waitForStarted(5000))
            return false;
        // The monitor delivers once it runs (silence while nothing plays).
        QElapsedTimer clock;
        clock.start();
        while (m_bytes.size() < 4800 * 8 && clock.elapsed() < 5000) {
            m_parec.waitForReadyRead(50);
            m_bytes += m_parec.readAllStandardOutput();
        }
        return m_bytes.size() >= 4800 * 8;
    }
    std::vector<float> stop() {
        // The last 150 ms played reach the monitor after the pause.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 400) {
            m_parec.waitForReadyRead(50);
            m_bytes += m_parec.readAllStandardOutput();
        }
        m_parec.kill();
        m_parec.waitForFinished(2000);
        std::vector<float> samples(size_t(m_bytes.size()) / sizeof(float));
        std::memcpy(samples.data(), m_bytes.constData(), samples.size() * sizeof(float));
        return samples;
    }
    void collect() { m_bytes += m_parec.readAllStandardOutput(); }

private:
    QProcess m_parec;
    QByteArray m_bytes;
};

// The stretch that holds sound (the silence before and after cut off).
std::vector<float> heardPart(const std::vector<float>& samples) {
    size_t first = 0, last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 0.01f) {
            if (!first)
                first = i;
            last = i;
        }
    if (last <= first)
        return {};
    return {samples.begin() + ptrdiff_t(first & ~size_t(1)), samples.begin() + ptrdiff_t(last & ~size_t(1))};
}

double dominantFrequency(const std::vector<float>& samples, double from, double to) {
    double best = from, strength = 0;
    for (double f = from; f <= to; f += 1) {
        const double s = TestTone::goertzel(samples, f, 48000);
        if (s > strength) {
            strength = s;
            best = f;
        }
    }
    return best;
}

// Seconds of `samples` that hold sound, in 10 ms blocks: what the output played, less its gaps.
double soundSeconds(const std::vector<float>& samples) {
    constexpr size_t block = 480 * 2;
    int blocks = 0;
    for (size_t at = 0; at + block <= samples.size(); at += block)
        if (std::any_of(samples.begin() + ptrdiff_t(at), samples.begin() + ptrdiff_t(at + block),
                        [](float v) { return std::abs(v) > 0.01f; }))
            ++blocks;
    return blocks * 0.01;
}

// The strength of a tone over the 50 ms stretches that hold sound: a loaded machine may leave gaps.
double toneLevel(const std::vector<float>& samples, double hertz) {
    constexpr size_t window = 2400 * 2;
    double sum = 0;
    int windows = 0;
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        const std::span<const float> part(samples.data() + at, window);
        if (std::none_of(part.begin(), part.end(), [](float v) { return std::abs(v) > 0.01f; }))
            continue;
        sum += TestTone::goertzel(part, hertz, 48000);
        ++windows;
    }
    return windows ? sum / windows : 0;
}

struct Played {
    std::vector<float> heard;
    double movieSeconds = 0; // where the movie stood when paused
};

// Plays `movie` from the start for `milliseconds` of the wall clock into our speakers.
Played playFor(const QString& movie, int milliseconds, const std::function<void(MoviePlayer&)>& setUp) {
    MoviePlayer::Callbacks callbacks;
    callbacks.openSound = []() -> std::unique_ptr<AudioPlaybackStream> {
        auto stream = AudioCapture::shared().playbackStream();
        return stream ? std::move(*stream) : nullptr;
    };
    auto player = MoviePlayer::open(movie, std::move(callbacks));
    EXPECT_TRUE(player);
    if (!player)
        return {};
    setUp(**player);
    MonitorRecording recording;
    EXPECT_TRUE(recording.start());
    (*player)->play();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        recording.collect();
        std::this_thread::sleep_for(10ms);
    }
    (*player)->pause();
    Played played;
    played.movieSeconds = (*player)->currentTime();
    played.heard = heardPart(recording.stop());
    return played;
}

class MoviePlayerSound : public ::testing::Test {
protected:
    // Before the first stream: the sound connection reads its default sink when it is made.
    static void SetUpTestSuite() {
        QByteArray module;
        if (haveServer() && TestTone::pactl({"load-module", "module-null-sink", "rate=48000",
                                             QStringLiteral("sink_name=%1").arg(speakers())},
                                            &module)) {
            s_module = QString::fromLatin1(module.trimmed());
            qputenv("PULSE_SINK", speakers().toLatin1());
        }
    }
    static void TearDownTestSuite() {
        if (!s_module.isEmpty())
            TestTone::pactl({"unload-module", s_module});
    }
    void SetUp() override {
        if (!haveServer() || s_module.isEmpty())
            ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
        movie = MovieFixtures::movie(dir.path(), QStringLiteral("tones.mp4"), 8,
                                     {MovieFixtures::tone(1000, 8), MovieFixtures::tone(440, 8)});
        ASSERT_FALSE(movie.isEmpty());
    }
    QTemporaryDir dir;
    QString movie;
    static inline QString s_module;
};

} // namespace

// Both tracks reach the speakers; a track at gain 0 is not heard.
TEST_F(MoviePlayerSound, BothTracksAreHeardEachAtItsGain) {
    struct Case {
        std::vector<MoviePlayer::TrackGain> gains;
        bool high, low; // 1000 Hz, 440 Hz heard
    };
    for (const Case& c : {Case{{}, true, true}, Case{{{0, 0}, {1, 1}}, false, true}}) {
        const Played played = playFor(movie, 1300, [&](MoviePlayer& p) { p.setTrackGains(c.gains); });
        ASSERT_GT(played.heard.size(), size_t(48000)) << "not half a second of sound heard";
        const double high = toneLevel(played.heard, 1000);
        const double low = toneLevel(played.heard, 440);
        // A sine of amplitude 0.125 measures about 0.06.
        EXPECT_EQ(high > 0.02, c.high) << high;
        EXPECT_EQ(low > 0.02, c.low) << low;
        if (!c.high) {
            EXPECT_LT(high, low / 20);
        }
    }
}

// At twice the rate a second of sound covers two of the movie (however the loaded machine lets
// the output run; the sound server's account of what it played is good to a tenth of a second)
// and the tone keeps its pitch.
TEST_F(MoviePlayerSound, TwiceTheRateKeepsThePitch) {
    const Played played = playFor(movie, 3000, [](MoviePlayer& p) {
        p.setTrackGains({{1, 0}});
        p.setRate(2);
    });
    ASSERT_GT(played.heard.size(), size_t(48000));
    const double f = dominantFrequency(played.heard, 800, 1250);
    EXPECT_NEAR(f, 1000, 20);
    EXPECT_LT(toneLevel(played.heard, 2000), toneLevel(played.heard, 1000) / 10);
    EXPECT_NEAR(played.movieSeconds / soundSeconds(played.heard), 2.0, 0.2)
        << played.movieSeconds << " s of the movie in " << soundSeconds(played.heard) << " s of sound";
}

TEST_F(MoviePlayerSound, MutedPlaysNothing) {
    const Played played = playFor(movie, 1300, [](MoviePlayer& p) { p.setMuted(true); });
    EXPECT_TRUE(played.heard.empty()) << played.heard.size() / 2 << " frames heard";
    EXPECT_GT(played.movieSeconds, 0.5); // it played
}
