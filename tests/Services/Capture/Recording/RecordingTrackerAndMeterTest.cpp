/*
 * Tests the mouse tracker, the audio level meter and the microphone list on made-up input. The
 * tracker and the meter take their clock as a function, so a test moves time by hand and can
 * expect exact sample times and levels; the tracker gets its pointer and motion monitor the same
 * way. The meter's levels are checked after pumping Qt events or waiting, since a publication need
 * not have arrived when ingest returns.
 */
#include "Services/Capture/Recording/RecordingAudioLevelMeter.h"
#include "Services/Capture/Recording/RecordingMicrophoneDevices.h"
#include "Services/Capture/Recording/RecordingMouseTracker.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A tracker on a clock and a pointer the test sets.
struct Tracker {
    // These fields stand before the tracker because its callbacks use them: they exist when it is
    // built and still exist when it is destroyed.
    double now = 100.0;
    QPointF pointer{50, 50};
    int installs = 0, removals = 0;
    // The handler the tracker hands over at install; calling it stands for a mouse move.
    std::function<void()> motion;
    RecordingMouseTracker tracker;
    explicit Tracker(QRectF rect = {0, 0, 100, 100}, int fps = 30)
        : tracker(
              rect, fps, [this] { return now; }, [this] { return pointer; },
              [this](std::function<void()> handler) {
                  ++installs;
                  motion = std::move(handler);
                  return std::make_shared<int>(1);
              },
              [this](RecordingMouseTracker::MonitorToken) { ++removals; }) {}
};

TEST(RecordingMouseTracker, RatesPositionsAndRepeats) {
    // The rate is twice the frame rate, held between 60 and 120: 10 gives 20 and is raised to 60,
    // 45 gives 90, 240 gives 480 and is cut to 120.
    for (auto [fps, rate] : {std::pair{10, 60}, {30, 60}, {45, 90}, {60, 120}, {240, 120}, {0, 60}})
        EXPECT_EQ(RecordingMouseTracker::resolvedSamplesPerSecond(fps), rate) << fps;

    Tracker t(QRectF(100, 200, 400, 300));
    struct Case {
        QPointF at;
        double x, y;
        bool inside;
    };
    // x is (px - 100) / 400 and y is 1 - (py - 200) / 300, so y is flipped against the points.
    // Both are held within 0 to 1: at px = 0 the x of -0.25 becomes 0, and the inside flag is what
    // tells it from the edge.
    const Case cases[] = {
        {{100, 200}, 0, 1, true},  // bottom-left corner: inside
        {{100, 500}, 0, 0, false}, // top-left corner: the maximum edge is outside
        {{0, 350}, 0, 0.5, false}, // 100 points to the left
        {{300, 350}, 0.5, 0.5, true},
    };
    t.pointer = cases[0].at;
    t.tracker.start();
    for (const Case& c : cases) {
        t.pointer = c.at;
        t.now += 0.01;
        t.tracker.appendCurrentSample(false);
        const RecordedMouseSample& s = t.tracker.samples().back();
        EXPECT_DOUBLE_EQ(s.normalizedX, c.x) << c.at.x() << "," << c.at.y();
        EXPECT_DOUBLE_EQ(s.normalizedY, c.y) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(s.isInsideCapture, c.inside) << c.at.x() << "," << c.at.y();
    }
    // The timer and the monitor at one place: 2 ms apart collapse, 5 ms apart do not, forced always counts.
    const size_t before = t.tracker.samples().size();
    t.now += 0.002;
    t.motion();
    EXPECT_EQ(t.tracker.samples().size(), before);
    t.now += 0.005;
    t.motion();
    EXPECT_EQ(t.tracker.samples().size(), before + 1);
    t.tracker.appendCurrentSample(true);
    EXPECT_EQ(t.tracker.samples().size(), before + 2);
    t.tracker.stop();
    EXPECT_EQ(t.installs, 1);
    EXPECT_EQ(t.removals, 1);
}

TEST(RecordingMouseTracker, PausesLeaveTheTimelineContinuous) {
    Tracker t;
    t.tracker.pause(); // before start: nothing
    t.tracker.resume();
    t.tracker.start();
    t.now += 2.0;
    t.tracker.pause();
    // A second pause adds no sample: of the two entries at 2.0 one is the first pause, the other
    // the resume.
    t.tracker.pause();
    t.now += 3.0;
    t.tracker.appendCurrentSample(false); // ignored while paused
    t.tracker.resume();
    t.now += 0.5;
    t.pointer = {10, 10};
    t.tracker.appendCurrentSample(false);
    t.now += 1.0;
    t.tracker.pause();
    t.now += 4.0;
    const auto samples = t.tracker.stop(); // while paused: the time the pause began
    std::vector<double> times;
    for (const auto& s : samples)
        times.push_back(s.time);
    // start, pause, resume, the explicit sample, pause and stop leave one entry each. A time is
    // the clock less the start and the pauses: 105.5 - 100 - 3 = 2.5. The 4 s before stop are left
    // out likewise, which gives 3.5 twice.
    const std::vector<double> expected{0.0, 2.0, 2.0, 2.5, 3.5, 3.5};
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], expected[i], 1e-9) << i;

    // A capture of zero width cannot be normalised, so start() records nothing and no diagnostics
    // come of it.
    Tracker empty(QRectF(0, 0, 0, 100));
    empty.tracker.start();
    EXPECT_TRUE(empty.tracker.stop().empty());
    EXPECT_FALSE(empty.tracker.diagnostics());
}

TEST(RecordingMouseTracker, Diagnostics) {
    auto at = [](std::initializer_list<double> times) {
        std::vector<RecordedMouseSample> s;
        for (double t : times)
            s.push_back({t, 0, 0, true});
        return s;
    };
    const auto d = RecordingMouseTracker::buildDiagnostics(at({0, 0.01, 0.02, 0.05}));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->sampleCount, 4);
    EXPECT_DOUBLE_EQ(d->duration, 0.05);
    // Four samples have three gaps: 3 / 0.05 s = 60, not 4 / 0.05 s = 80.
    EXPECT_NEAR(d->effectiveSamplesPerSecond, 60, 1e-9);
    EXPECT_NEAR(d->averageIntervalMs, 50.0 / 3, 1e-9);
    // The gaps are 10, 10 and 30 ms. The percentile picks a gap and does not interpolate: position
    // 0.95 · 2 = 1.9 falls to 1, which is 10.
    EXPECT_NEAR(d->p95IntervalMs, 10, 1e-9);
    EXPECT_FALSE(RecordingMouseTracker::buildDiagnostics(at({1})));
    // Equal times make a duration of zero; the average must then be 0 and not a division by it.
    const auto still = RecordingMouseTracker::buildDiagnostics(at({0, 0, 0}));
    ASSERT_TRUE(still);
    EXPECT_EQ(still->sampleCount, 3);
    EXPECT_EQ(still->averageIntervalMs, 0);
}

TEST(RecordingAudioLevelMeter, WorkedExamples) {
    using B = RecordingAudioLevelMeter::Buffer;
    const std::vector<int16_t> square{32767, -32767, 32767, -32767};
    // A buffer is its data, its length in bytes, whether it is float, and its bits. 16-bit samples
    // are scaled by 32767, since 32768 would miss 1.0 by more than the comparison allows.
    EXPECT_FLOAT_EQ(*RecordingAudioLevelMeter::rms(B{square.data(), 8, false, 16}), 1.0f);
    const std::vector<int32_t> half32(16, 1 << 30);
    EXPECT_FLOAT_EQ(*RecordingAudioLevelMeter::rms(B{half32.data(), 64, false, 32}), 0.5f);
    const std::vector<float> halfFloat(16, 0.5f);
    EXPECT_FLOAT_EQ(*RecordingAudioLevelMeter::rms(B{halfFloat.data(), 64, true, 32}), 0.5f);
    const std::vector<double> wide(4, 0.5);
    // 64-bit float, 24-bit integer and a buffer of no bytes give no value at all, which differs
    // from a level of 0.
    EXPECT_FALSE(RecordingAudioLevelMeter::rms(B{wide.data(), 32, true, 64}));
    EXPECT_FALSE(RecordingAudioLevelMeter::rms(B{square.data(), 6, false, 24}));
    EXPECT_FALSE(RecordingAudioLevelMeter::rms(B{square.data(), 0, false, 16}));

    double clock = 1000;
    RecordingAudioLevelMeter meter([&] { return clock; });
    std::vector<float> published;
    QObject::connect(&meter, &RecordingAudioLevelMeter::levelChanged,
                     [&](float l) { published.push_back(l); });
    meter.ingest(B{square.data(), 8, false, 16}, AudioLevelSource::system); // not monitoring
    QCoreApplication::processEvents();
    EXPECT_TRUE(published.empty());

    meter.setMonitoring(true);
    // The rms of 1.0 moves the smoothed value half the way up from 0; (54 - 6.02) / 48 ends just
    // under 1 and rounds to 32/32.
    meter.ingest(B{square.data(), 8, false, 16}, AudioLevelSource::system); // 0.5 → about -6 dB → 1.0
    ASSERT_TRUE(waitUntil([&] { return !published.empty(); }));
    EXPECT_FLOAT_EQ(published.back(), 1.0f);
    EXPECT_FLOAT_EQ(meter.level(), 1.0f);

    // Silence decays by 0.92 a buffer; a buffer 5 ms after a publication is not shown, 20 ms is.
    const std::vector<float> silence(64, 0.0f);
    clock += 0.005;
    // Not published, but still taken into the smoothing; that is why the next level has 0.92
    // squared in it.
    meter.ingest(silence, AudioLevelSource::system);
    QCoreApplication::processEvents();
    EXPECT_EQ(published.size(), 1u);
    clock += 0.020;
    meter.ingest(silence, AudioLevelSource::system);
    ASSERT_TRUE(waitUntil([&] { return published.size() == 2; }));
    // smoothed 0.5 · 0.92² = 0.4232 → -7.47 dB → (46.53/48 - 0.12) / 0.88 = 0.965 → 31/32
    EXPECT_FLOAT_EQ(published.back(), 31.0f / 32);

    meter.freeze();
    clock += 1;
    // A whole second has gone by, so it is the freeze and not the publishing interval that holds
    // this back.
    meter.ingest(silence, AudioLevelSource::system);
    QCoreApplication::processEvents();
    EXPECT_EQ(published.size(), 2u);
    meter.setMonitoring(false); // off shows silence
    ASSERT_TRUE(waitUntil([&] { return meter.level() == 0.0f; }));
    const size_t count = published.size();
    meter.reset(); // 0 was the last value: nothing sent
    QCoreApplication::processEvents();
    EXPECT_EQ(published.size(), count);
}

// Serves a device list the test can change between calls; both stream functions return an error.
class ListedAudio final : public AudioCapture {
public:
    std::vector<AudioInputDevice> devices;
    std::expected<std::unique_ptr<AudioCaptureStream>, QString> systemAudioStream() override {
        return std::unexpected(QString());
    }
    std::expected<std::unique_ptr<AudioCaptureStream>, QString>
    microphoneStream(const std::optional<QString>&) override {
        return std::unexpected(QString());
    }
    std::vector<AudioInputDevice> inputDevices() override { return devices; }
};

TEST(RecordingMicrophoneDevices, ListAndChoice) {
    ListedAudio audio;
    // The same id twice must come out once. The lower-case name shows the folding: compared by
    // character code, "USB Mic" would sort before "built-in".
    audio.devices = {{QStringLiteral("usb"), QStringLiteral("USB Mic"), false},
                     {QStringLiteral("built"), QStringLiteral("built-in"), true},
                     {QStringLiteral("usb"), QStringLiteral("USB Mic"), false}};
    // One system default, two devices, and the chosen id that is not among them, kept at the end
    // as unavailable.
    const auto list = RecordingMicrophoneDeviceProvider::availableDevices(audio, QStringLiteral("gone"));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(list[0].isSystemDefault);
    EXPECT_EQ(list[0].displayName(), QStringLiteral("System Default Microphone"));
    EXPECT_EQ(list[1].id, QStringLiteral("built")); // sorted by name, case folded
    EXPECT_EQ(list[2].id, QStringLiteral("usb"));
    EXPECT_TRUE(list[3].isUnavailable);
    EXPECT_EQ(list[3].displayName(), QStringLiteral("Unavailable"));
    EXPECT_EQ(
        RecordingMicrophoneDeviceProvider::availableDevices(audio, QStringLiteral("system-default")).size(),
        3u);

    EXPECT_EQ(RecordingMicrophoneDeviceProvider::captureDevice(audio, QStringLiteral("usb"))->id,
              QStringLiteral("usb"));
    // An id that is not listed falls back to the device marked as default.
    EXPECT_EQ(RecordingMicrophoneDeviceProvider::captureDevice(audio, QStringLiteral("gone"))->id,
              QStringLiteral("built"));
    EXPECT_FALSE(RecordingMicrophoneDeviceProvider::normalizedCaptureDeviceID(QString()));
    audio.devices.clear();
    EXPECT_FALSE(RecordingMicrophoneDeviceProvider::captureDevice(audio, std::nullopt));
}

} // namespace
