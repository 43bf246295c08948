/*
 * Drives the microphone capturer against a fake factory and session, so no sound hardware or
 * permission is needed. A start asks the factory for authorization, a session, an input and an
 * output; the session keeps the output's callback and queue, and a test pushes buffers through
 * them towards the delegate. Starts, stops and deliveries may still be pending when their calls
 * return, so a test calls waitUntilIdle before it reads what the fakes have recorded.
 */
#include "Services/Capture/Recording/MicrophoneAudioCapturer.h"
#include "support/RecordingLogger.h"

#include <gtest/gtest.h>

namespace {

// Accepts whatever it is given and counts starts and stops. `output` is empty until
// configureOutput has run, so deliver may be called only after a start that got that far.
struct FakeSession : MicrophoneCaptureSession {
    int starts = 0, stops = 0;
    std::optional<MicrophoneCaptureOutput> output;
    bool canAddInput(const MicrophoneCaptureInput&) override { return true; }
    void addInput(const MicrophoneCaptureInput&) override {}
    bool canAddOutput(const MicrophoneCaptureOutput&) override { return true; }
    void addOutput(const MicrophoneCaptureOutput& o) override { output = o; }
    void startRunning() override { ++starts; }
    void stopRunning() override { ++stops; }
    // As the sound server would: on the output's queue.
    void deliver(RecordingAudioSample buffer) {
        // The callback and the buffer are copied into the queued task, so the task needs neither
        // this session nor the caller's buffer to live on.
        output->queue->async([d = output->deliver, buffer] { d(buffer); });
    }
};

struct FakeFactory : MicrophoneCaptureSessionFactory {
    MicrophoneAuthorizationStatus status = MicrophoneAuthorizationStatus::authorized;
    std::optional<MicrophoneCaptureError> inputError, outputError;
    int statusQueries = 0;
    // Shared ownership keeps a session readable after the capturer has let go of it, which the
    // checks on stops rely on.
    std::vector<std::shared_ptr<FakeSession>> sessions;
    std::vector<std::optional<QString>> requestedDevices;

    MicrophoneAuthorizationStatus authorizationStatus() override {
        // Counted because a denied start makes no session: this is then the trace that a start ran
        // its checks at all.
        ++statusQueries;
        return status;
    }
    std::shared_ptr<MicrophoneCaptureSession> makeSession() override {
        sessions.push_back(std::make_shared<FakeSession>());
        return sessions.back();
    }
    std::expected<QString, MicrophoneCaptureError> configureInput(MicrophoneCaptureSession&,
                                                                  const std::optional<QString>& id) override {
        // Noted before the error check, so a refused request is recorded too.
        requestedDevices.push_back(id);
        if (inputError)
            return std::unexpected(*inputError);
        return QStringLiteral("Desk Mic");
    }
    std::expected<void, MicrophoneCaptureError>
    configureOutput(MicrophoneCaptureSession& session,
                    std::function<void(const RecordingAudioSample&)> delegate, SerialQueue& queue) override {
        if (outputError)
            return std::unexpected(*outputError);
        // The queue is kept by address and not owned, so it has to outlive deliveries made through
        // this output.
        session.addOutput({std::move(delegate), &queue});
        return {};
    }
};

struct Delegate : MicrophoneAudioCapturerDelegate {
    std::vector<RecordingAudioSample> buffers;
    void microphoneCapturer(MicrophoneAudioCapturer&, const RecordingAudioSample& b) override {
        buffers.push_back(b);
    }
};

// The defaults describe a valid buffer: 960 floats on 2 channels are 480 whole frames with a time.
// A test spoils one property at a time.
RecordingAudioSample buffer(size_t floats, int channels = 2, std::optional<int64_t> time = 1000) {
    RecordingAudioSample b;
    b.samples.assign(floats, 0.5f);
    b.channels = channels;
    b.timeMicros = time;
    return b;
}

TEST(MicrophoneAudioCapturer, StartsOneSessionLogsItsDeviceAndDeliversOnlyValidBuffers) {
    RecordingLogger log;
    auto factory = std::make_shared<FakeFactory>();
    Delegate delegate;
    MicrophoneAudioCapturer capturer(QStringLiteral("system-default"), factory);
    capturer.setDelegate(&delegate);
    // The "system-default" id stands for no preference: the factory is asked for nullopt, while
    // the log line still carries the id as text.
    EXPECT_FALSE(capturer.preferredDeviceID());
    capturer.start();
    capturer.start(); // already running: no second session
    capturer.waitUntilIdle();
    ASSERT_EQ(factory->sessions.size(), 1u);
    EXPECT_EQ(factory->sessions[0]->starts, 1);
    EXPECT_EQ(factory->requestedDevices, std::vector<std::optional<QString>>{std::nullopt});
    const auto started = log.entries(QStringLiteral("MicrophoneAudioCapturer: session started"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].context->value(QStringLiteral("deviceID")), QStringLiteral("system-default"));
    EXPECT_EQ(started[0].context->value(QStringLiteral("device")), QStringLiteral("Desk Mic"));

    // The reference stays good when the later start adds a second session, since the vector moves
    // only its pointers and not the session itself.
    FakeSession& session = *factory->sessions[0];
    session.deliver(buffer(960));
    session.deliver(buffer(0));                    // empty
    session.deliver(buffer(961));                  // half a frame
    session.deliver(buffer(960, 0));               // no channels
    session.deliver(buffer(960, 2, std::nullopt)); // untimed
    // The valid buffer goes first and the four bad ones after it, so a count of one after the
    // queue has drained shows that each bad one was dropped.
    capturer.waitUntilIdle();
    ASSERT_EQ(delegate.buffers.size(), 1u);
    EXPECT_EQ(delegate.buffers[0].samples.size(), 960u);

    capturer.stop();
    capturer.stop(); // stopped: nothing
    capturer.waitUntilIdle();
    EXPECT_EQ(session.stops, 1);
    capturer.start();
    capturer.waitUntilIdle();
    EXPECT_EQ(factory->sessions.size(), 2u); // a new start begins from the beginning
}

TEST(MicrophoneAudioCapturer, FailuresAreLoggedAndLeaveItReadyToStartAgain) {
    struct Case {
        const char* name;
        MicrophoneAuthorizationStatus status;
        std::optional<MicrophoneCaptureError> inputError, outputError;
        QString message;
        DiagnosticLogLevel level;
    };
    using E = MicrophoneCaptureSetupError;
    // One case for each point at which a start can end early. The last has no setup error code,
    // only the server's text, and is the one logged as an error instead of a warning.
    const Case cases[] = {
        {"denied",
         MicrophoneAuthorizationStatus::denied,
         {},
         {},
         QStringLiteral("MicrophoneAudioCapturer: microphone permission unavailable"),
         DiagnosticLogLevel::warning},
        {"no device",
         MicrophoneAuthorizationStatus::authorized,
         MicrophoneCaptureError{E::noDefaultDevice, {}},
         {},
         QStringLiteral("MicrophoneAudioCapturer: no default audio device found"),
         DiagnosticLogLevel::warning},
        {"input refused",
         MicrophoneAuthorizationStatus::authorized,
         MicrophoneCaptureError{E::cannotAddDeviceInput, {}},
         {},
         QStringLiteral("MicrophoneAudioCapturer: cannot add device input"),
         DiagnosticLogLevel::warning},
        {"output refused",
         MicrophoneAuthorizationStatus::authorized,
         {},
         MicrophoneCaptureError{E::cannotAddDataOutput, {}},
         QStringLiteral("MicrophoneAudioCapturer: cannot add data output"),
         DiagnosticLogLevel::warning},
        {"server error",
         MicrophoneAuthorizationStatus::authorized,
         MicrophoneCaptureError{std::nullopt, QStringLiteral("Connection refused")},
         {},
         QStringLiteral("MicrophoneAudioCapturer: failed to create device input"),
         DiagnosticLogLevel::error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLogger log;
        auto factory = std::make_shared<FakeFactory>();
        factory->status = c.status;
        factory->inputError = c.inputError;
        factory->outputError = c.outputError;
        MicrophoneAudioCapturer capturer(QStringLiteral("usb-1"), factory);
        capturer.start();
        capturer.waitUntilIdle();
        // Matched by prefix, so text after the message does not matter. The count of one also
        // rules out a failure being reported twice.
        const auto lines = log.entriesWithPrefix(c.message);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, c.level);
        if (c.status != MicrophoneAuthorizationStatus::authorized) {
            // The status reaches the log as a number written out as text.
            EXPECT_EQ(lines[0].context->value(QStringLiteral("status")), QStringLiteral("2"));
            // Permission is checked before a session is made, so a denied start leaves nothing to
            // tear down.
            EXPECT_TRUE(factory->sessions.empty());
        }
        EXPECT_FALSE(log.contains(QStringLiteral("MicrophoneAudioCapturer: session started")));
        capturer.start(); // stopped again: the next start checks from the beginning
        capturer.waitUntilIdle();
        // One query for each start. If a failed start still counted as running, the second would
        // return early and the count would stay at 1.
        EXPECT_EQ(factory->statusQueries, 2);
    }
}

} // namespace
