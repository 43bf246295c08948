/*
 * Records one microphone and passes its sample buffers to a delegate. start() and stop() only post
 * work to the session queue; there a factory makes a session, binds it to a device and an output,
 * and the session is started. From then on each chunk is copied in the stream's callback, posted
 * to the data queue, checked by captureOutput() and handed on under the delegate mutex. Input and
 * output have to be configured before startRunning(), which does nothing without them.
 */
#include "MicrophoneAudioCapturer.h"

#include "RecordingMicrophoneDevices.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

namespace {

constexpr auto kCapturerLog = DiagnosticLogCategory::recording;

// Accepts whole frames only: with 2 channels, 960 samples pass as 480 frames, while 961 leave a
// remainder of 1 and are refused. The channel test has to stand before the modulo, which would
// otherwise divide by zero.
bool isValid(const RecordingAudioSample& buffer) {
    return buffer.timeMicros && !buffer.samples.empty() && buffer.channels > 0 && buffer.sampleRate > 0 &&
           buffer.samples.size() % size_t(buffer.channels) == 0;
}

// One record stream of the sound server; chunks are copied out of the server's buffer and handed
// to the output's queue, so the server's thread never waits for the recorder.
class AudioCaptureMicrophoneSession final : public MicrophoneCaptureSession {
public:
    explicit AudioCaptureMicrophoneSession(AudioCapture& audio) : m_audio(audio) {}
    ~AudioCaptureMicrophoneSession() override { stopRunning(); }

    AudioCapture& audio() { return m_audio; }
    void attachStream(std::unique_ptr<AudioCaptureStream> stream) { m_stream = std::move(stream); }

    // One input per session: a second is refused, as is an input offered before a stream is
    // attached.
    bool canAddInput(const MicrophoneCaptureInput&) override { return !m_input && m_stream; }
    void addInput(const MicrophoneCaptureInput& input) override { m_input = input; }
    bool canAddOutput(const MicrophoneCaptureOutput& output) override {
        return !m_output && output.queue && output.deliver;
    }
    void addOutput(const MicrophoneCaptureOutput& output) override { m_output = output; }

    void startRunning() override {
        if (!m_stream || !m_output || m_running)
            return;
        // The callback holds its own copy of the output instead of `this`, so the server's thread
        // never reads the session's members.
        const MicrophoneCaptureOutput output = *m_output;
        m_stream->onChunk = [output](const AudioCaptureChunk& chunk) {
            RecordingAudioSample buffer;
            buffer.timeMicros = chunk.timeMicros;
            buffer.samples.assign(chunk.samples.begin(), chunk.samples.end());
            buffer.sampleRate = chunk.sampleRate;
            buffer.channels = chunk.channels;
            // The samples move into the task, which then owns them. `deliver` is copied instead,
            // because the callback needs it again for the next chunk.
            output.queue->async([deliver = output.deliver, buffer = std::move(buffer)] { deliver(buffer); });
        };
        if (auto started = m_stream->start(); !started) {
            logWarning(kCapturerLog, QStringLiteral("Microphone capture stream did not start"),
                       LogContext{{QStringLiteral("reason"), started.error()}});
            // `m_running` is still false here, so a later startRunning() may try again.
            return;
        }
        m_running = true;
    }

    void stopRunning() override {
        // Not guarded by `m_running`. The stream's stop() is reached twice in ordinary use, from
        // the capturer and then from the destructor, so it has to tolerate a repeat.
        if (m_stream)
            m_stream->stop(); // returns once the server delivers no more chunks
        m_running = false;
    }

private:
    AudioCapture& m_audio;
    std::unique_ptr<AudioCaptureStream> m_stream;
    std::optional<MicrophoneCaptureInput> m_input;
    std::optional<MicrophoneCaptureOutput> m_output;
    bool m_running = false;
};

} // namespace

std::shared_ptr<MicrophoneCaptureSession> AudioCaptureMicrophoneSessionFactory::makeSession() {
    return std::make_shared<AudioCaptureMicrophoneSession>(m_audio);
}

std::expected<QString, MicrophoneCaptureError>
AudioCaptureMicrophoneSessionFactory::configureInput(MicrophoneCaptureSession& session,
                                                     const std::optional<QString>& preferredDeviceID) {
    const auto device = RecordingMicrophoneDeviceProvider::captureDevice(m_audio, preferredDeviceID);
    if (!device)
        return std::unexpected(MicrophoneCaptureError{MicrophoneCaptureSetupError::noDefaultDevice, {}});
    // Only this factory's own session type can take a stream. Another type gives a null pointer
    // here and is reported like a refused input.
    auto* own = dynamic_cast<AudioCaptureMicrophoneSession*>(&session);
    if (!own)
        return std::unexpected(MicrophoneCaptureError{MicrophoneCaptureSetupError::cannotAddDeviceInput, {}});
    auto stream = m_audio.microphoneStream(device->id);
    // A stream failure carries no set-up code, only the server's message. The empty `setup` is how
    // setupAndStartSession() recognises it.
    if (!stream)
        return std::unexpected(MicrophoneCaptureError{std::nullopt, stream.error()});
    // Has to come before canAddInput(), which refuses a session that has no stream yet.
    own->attachStream(std::move(*stream));
    const MicrophoneCaptureInput input{*device};
    if (!session.canAddInput(input))
        return std::unexpected(MicrophoneCaptureError{MicrophoneCaptureSetupError::cannotAddDeviceInput, {}});
    session.addInput(input);
    return device->name;
}

// An empty `delegate` is refused through canAddOutput(). The queue is kept as a bare pointer, so
// it must outlive the session's callbacks.
std::expected<void, MicrophoneCaptureError> AudioCaptureMicrophoneSessionFactory::configureOutput(
    MicrophoneCaptureSession& session, std::function<void(const RecordingAudioSample&)> delegate,
    SerialQueue& queue) {
    const MicrophoneCaptureOutput output{std::move(delegate), &queue};
    if (!session.canAddOutput(output))
        return std::unexpected(MicrophoneCaptureError{MicrophoneCaptureSetupError::cannotAddDataOutput, {}});
    session.addOutput(output);
    return {};
}

// The device ID is normalised once, so the device lookup and the log entry work from the same
// value.
MicrophoneAudioCapturer::MicrophoneAudioCapturer(const std::optional<QString>& preferredDeviceID,
                                                 std::shared_ptr<MicrophoneCaptureSessionFactory> factory)
    : m_captureSessionFactory(std::move(factory)),
      m_preferredDeviceID(RecordingMicrophoneDeviceProvider::normalizedCaptureDeviceID(preferredDeviceID)) {}

MicrophoneAudioCapturer::~MicrophoneAudioCapturer() {
    // Waits its turn behind start and stop tasks already posted, so a set-up in progress finishes
    // first and its session is then stopped here.
    m_sessionQueue.sync([this] {
        if (m_captureSession)
            m_captureSession->stopRunning();
        resetCaptureState();
    });
    setDelegate(nullptr); // buffers still queued for the data queue go nowhere
}

void MicrophoneAudioCapturer::setDelegate(MicrophoneAudioCapturerDelegate* delegate) {
    std::lock_guard lock(m_delegateMutex);
    m_delegate = delegate;
}

void MicrophoneAudioCapturer::start() {
    m_sessionQueue.async([this] {
        if (m_isRunning)
            return;
        // Set before the set-up, because a failed set-up clears it through resetCaptureState().
        // Set afterwards, it would mark a failed start as running and block the next start().
        m_isRunning = true;
        setupAndStartSession();
    });
}

void MicrophoneAudioCapturer::stop() {
    m_sessionQueue.async([this] {
        if (!m_isRunning)
            return;
        m_isRunning = false;
        if (m_captureSession)
            m_captureSession->stopRunning();
        m_captureSession.reset();
    });
}

// The session queue goes first: its tasks start and stop the stream that feeds the data queue, so
// waiting the other way round could miss buffers posted in between.
void MicrophoneAudioCapturer::waitUntilIdle() {
    m_sessionQueue.waitUntilIdle();
    m_dataOutputQueue.waitUntilIdle();
}

void MicrophoneAudioCapturer::captureOutput(const RecordingAudioSample& buffer) {
    if (!isValid(buffer))
        return;
    // Held through the delegate call, so setDelegate(nullptr) returns only after a call in
    // progress has ended and the owner may then destroy the delegate. The delegate must not call
    // setDelegate() from inside the callback, since this mutex is not recursive.
    std::lock_guard lock(m_delegateMutex);
    if (m_delegate)
        m_delegate->microphoneCapturer(*this, buffer);
}

void MicrophoneAudioCapturer::setupAndStartSession() {
    const MicrophoneAuthorizationStatus status = m_captureSessionFactory->authorizationStatus();
    if (status != MicrophoneAuthorizationStatus::authorized) {
        logWarning(kCapturerLog, QStringLiteral("MicrophoneAudioCapturer: microphone permission unavailable"),
                   LogContext{{QStringLiteral("status"), QString::number(int(status))}});
        resetCaptureState();
        return;
    }
    m_captureSession = m_captureSessionFactory->makeSession();
    // Shared end for the configuration failures: logs the cause, then drops the half-configured
    // session and clears the running flag, so a later start() begins afresh.
    auto failed = [this](const MicrophoneCaptureError& error) {
        if (!error.setup)
            DiagnosticLogger::shared().logError(
                kCapturerLog, DiagnosticError(QStringLiteral("AudioCapture"), 0, error.message),
                QStringLiteral("MicrophoneAudioCapturer: failed to create device input"));
        else if (*error.setup == MicrophoneCaptureSetupError::noDefaultDevice)
            logWarning(kCapturerLog,
                       QStringLiteral("MicrophoneAudioCapturer: no default audio device found"));
        else if (*error.setup == MicrophoneCaptureSetupError::cannotAddDeviceInput)
            logWarning(kCapturerLog, QStringLiteral("MicrophoneAudioCapturer: cannot add device input"));
        else
            logWarning(kCapturerLog, QStringLiteral("MicrophoneAudioCapturer: cannot add data output"));
        resetCaptureState();
    };
    const auto deviceName = m_captureSessionFactory->configureInput(*m_captureSession, m_preferredDeviceID);
    if (!deviceName)
        return failed(deviceName.error());
    // The callback keeps a bare `this`. That holds because the destructor stops the session, and
    // both queues are declared last and so end before the mutex and delegate that captureOutput()
    // uses.
    if (auto output = m_captureSessionFactory->configureOutput(
            *m_captureSession, [this](const RecordingAudioSample& buffer) { captureOutput(buffer); },
            m_dataOutputQueue);
        !output)
        return failed(output.error());
    m_captureSession->startRunning();
    logInfo(kCapturerLog, QStringLiteral("MicrophoneAudioCapturer: session started"),
            LogContext{{QStringLiteral("deviceID"),
                        m_preferredDeviceID.value_or(RecordingMicrophoneDevice::systemDefaultID)},
                       {QStringLiteral("device"), *deviceName}});
}

// Call on the session queue only, as it writes the fields bound to it. Dropping the last reference
// to a sound server session also stops its stream through the destructor.
void MicrophoneAudioCapturer::resetCaptureState() {
    m_isRunning = false;
    m_captureSession.reset();
}
