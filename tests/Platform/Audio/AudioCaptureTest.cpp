/*
 * Runs the capture streams against a private PulseAudio server with prepared test devices, and
 * skips each test when there is none. A Collector is attached before start() and gathers samples,
 * chunk times and failures from the callbacks, while the test waits, plays a tone or removes the
 * device. What it gathered is read under the same mutex that the callback takes.
 */
#include "Platform/Audio/AudioCapture.h"
#include "support/PeerSkip.h"
#include "support/TestTone.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <mutex>

namespace {

// Both conditions are needed: without PULSE_SERVER, pactl could reach the desktop's own server,
// and the variable alone does not show that a server answers.
bool haveServer() {
    return !qEnvironmentVariable("PULSE_SERVER").isEmpty() && TestTone::pactl({QStringLiteral("info")});
}

// Collects what a stream delivers.
struct Collector {
    // Guards the three vectors, which may grow while the test asks for size(). The failure count
    // is atomic instead, as its callback takes no lock.
    std::mutex mutex;
    std::vector<float> samples;
    std::vector<int64_t> times;
    std::vector<size_t> frames;
    std::atomic<int> failures{0};
    // Call this before start(), or the first chunks are missed. The callbacks point to this
    // collector, so it must live until the stream has stopped.
    void attach(AudioCaptureStream& stream) {
        stream.onChunk = [this](const AudioCaptureChunk& chunk) {
            std::lock_guard lock(mutex);
            samples.insert(samples.end(), chunk.samples.begin(), chunk.samples.end());
            times.push_back(chunk.timeMicros);
            // Samples are interleaved stereo, so two make a frame: 960 samples are 480 frames, or
            // 10000 microseconds at 48000 Hz. The clock check relies on this to tell where the
            // next chunk must start.
            frames.push_back(chunk.samples.size() / 2);
        };
        stream.onFailure = [this](const QString&) { ++failures; };
    }
    size_t size() {
        std::lock_guard lock(mutex);
        return samples.size();
    }
};

TEST(PulseAudioCapture, ListsMicrophonesWithoutMonitors) {
    if (!haveServer())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    const auto devices = AudioCapture::shared().inputDevices();
    ASSERT_FALSE(devices.empty());
    const auto mic = std::find_if(devices.begin(), devices.end(), [](const AudioInputDevice& d) {
        return d.id == QStringLiteral("zr_test_microphone");
    });
    ASSERT_NE(mic, devices.end());
    EXPECT_EQ(mic->name, QStringLiteral("Test-Microphone"));
    EXPECT_TRUE(mic->isDefault);
    for (const AudioInputDevice& d : devices)
        EXPECT_FALSE(d.id.endsWith(QStringLiteral(".monitor"))) << d.id.toStdString();
}

TEST(PulseAudioCapture, SystemAudioHoldsWhatTheSpeakersPlayOnAContinuousClock) {
    if (!haveServer())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(TestTone::writeWav(wav, 440, 1.5));
    auto stream = AudioCapture::shared().systemAudioStream();
    ASSERT_TRUE(stream) << stream.error().toStdString();
    Collector c;
    c.attach(**stream);
    ASSERT_TRUE((*stream)->start());
    // System audio is recorded from the monitor source of the speakers, the kind of source that
    // the microphone list must leave out.
    EXPECT_EQ((*stream)->deviceID(), QStringLiteral("zr_test_speakers.monitor"));
    QProcess player;
    TestTone::play(player, wav);
    ASSERT_TRUE(player.waitForFinished(10000));
    // Lets the last of the tone get through the server before the stream is stopped.
    QThread::msleep(100);
    (*stream)->stop();
    const size_t after = c.size();
    QThread::msleep(100);
    EXPECT_EQ(c.size(), after); // nothing after stop

    std::lock_guard lock(c.mutex);
    // 96000 samples are one second of stereo, which leaves half a second of the 1.5 second tone as
    // margin for starting up.
    ASSERT_GT(c.samples.size(), size_t(48000 * 2));
    // The played 440 Hz must clearly outweigh a frequency that was not played. Pure silence fails
    // too, since zero is not greater than zero.
    EXPECT_GT(TestTone::goertzel(c.samples, 440, 48000), 10 * TestTone::goertzel(c.samples, 1000, 48000));
    // Each chunk starts where the one before ended.
    for (size_t i = 1; i < c.times.size(); ++i)
        EXPECT_NEAR(double(c.times[i] - c.times[i - 1]), double(c.frames[i - 1]) * 1e6 / 48000, 1.0);
}

TEST(PulseAudioCapture, AMicrophoneThatGoesAwayFailsOnce) {
    if (!haveServer())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    // A microphone of its own for this test, unloaded while it records.
    QByteArray index;
    // pactl prints the number of the loaded module, which is needed below to unload exactly this
    // one; the output is trimmed before it is passed back.
    ASSERT_TRUE(TestTone::pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                 QStringLiteral("source_name=zr_test_gone"),
                                 QStringLiteral("master=zr_test_mic_feed.monitor")},
                                &index));
    auto stream = AudioCapture::shared().microphoneStream(QStringLiteral("zr_test_gone"));
    ASSERT_TRUE(stream);
    Collector c;
    c.attach(**stream);
    ASSERT_TRUE((*stream)->start());
    // Waits for real samples, so that the source vanishes during recording and not while the
    // stream is still starting.
    ASSERT_TRUE(waitUntil([&] { return c.size() > 0; }));
    ASSERT_TRUE(TestTone::pactl({QStringLiteral("unload-module"), QString::fromUtf8(index.trimmed())}));
    ASSERT_TRUE(waitUntil([&] { return c.failures > 0; }));
    // Leaves time for a second failure report, which the exact count below would catch.
    QThread::msleep(200);
    EXPECT_EQ(c.failures.load(), 1);
    (*stream)->stop();
}

TEST(PulseAudioCapture, AnUnknownMicrophoneDoesNotStart) {
    if (!haveServer())
        ZR_SKIP_WITHOUT_PEER("no private PulseAudio server");
    auto stream = AudioCapture::shared().microphoneStream(QStringLiteral("no_such_source"));
    // Making the stream succeeds even for a name that does not exist; the error only shows in
    // start().
    ASSERT_TRUE(stream);
    EXPECT_FALSE((*stream)->start());
}

} // namespace
