#pragma once

#include "Platform/Audio/AudioCapture.h"
#include "Platform/Foundation/SerialQueue.h"
#include "RecordingSession.h"

#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

enum class MicrophoneCaptureSetupError { noDefaultDevice, cannotAddDeviceInput, cannotAddDataOutput };

// The raw numbers are the ones the logs print.
enum class MicrophoneAuthorizationStatus { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

// A failed set-up: one of the set-up errors, or the sound server's own reason when the device
// input could not be made.
struct MicrophoneCaptureError {
    std::optional<MicrophoneCaptureSetupError> setup;
    QString message;
    bool operator==(const MicrophoneCaptureError&) const = default;
};

// What a capture session records from: one sound server source.
struct MicrophoneCaptureInput {
    AudioInputDevice device;
};

// Where a capture session hands its sample buffers: `deliver` runs on `queue`.
struct MicrophoneCaptureOutput {
    std::function<void(const RecordingAudioSample&)> deliver;
    SerialQueue* queue = nullptr;
};

// A capture session as the capturer drives it; another session can stand in for the sound server's.
class MicrophoneCaptureSession {
public:
    virtual ~MicrophoneCaptureSession() = default;
    virtual bool canAddInput(const MicrophoneCaptureInput& input) = 0;
    virtual void addInput(const MicrophoneCaptureInput& input) = 0;
    virtual bool canAddOutput(const MicrophoneCaptureOutput& output) = 0;
    virtual void addOutput(const MicrophoneCaptureOutput& output) = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
};

class MicrophoneCaptureSessionFactory {
public:
    virtual ~MicrophoneCaptureSessionFactory() = default;
    virtual MicrophoneAuthorizationStatus authorizationStatus() = 0;
    virtual std::shared_ptr<MicrophoneCaptureSession> makeSession() = 0;
    // The name of the device the session records from.
    virtual std::expected<QString, MicrophoneCaptureError>
    configureInput(MicrophoneCaptureSession& session, const std::optional<QString>& preferredDeviceID) = 0;
    virtual std::expected<void, MicrophoneCaptureError>
    configureOutput(MicrophoneCaptureSession& session,
                    std::function<void(const RecordingAudioSample&)> delegate, SerialQueue& queue) = 0;
};

// The sound server's sessions: each records one source through `AudioCapture`. Access is always
// granted on Linux.
class AudioCaptureMicrophoneSessionFactory final : public MicrophoneCaptureSessionFactory {
public:
    explicit AudioCaptureMicrophoneSessionFactory(AudioCapture& audio) : m_audio(audio) {}
    MicrophoneAuthorizationStatus authorizationStatus() override {
        return MicrophoneAuthorizationStatus::authorized;
    }
    std::shared_ptr<MicrophoneCaptureSession> makeSession() override;
    std::expected<QString, MicrophoneCaptureError>
    configureInput(MicrophoneCaptureSession& session,
                   const std::optional<QString>& preferredDeviceID) override;
    std::expected<void, MicrophoneCaptureError>
    configureOutput(MicrophoneCaptureSession& session,
                    std::function<void(const RecordingAudioSample&)> delegate, SerialQueue& queue) override;

private:
    AudioCapture& m_audio;
};

class MicrophoneAudioCapturer;

class MicrophoneAudioCapturerDelegate {
public:
    virtual ~MicrophoneAudioCapturerDelegate() = default;
    // On the capturer's data queue.
    virtual void microphoneCapturer(MicrophoneAudioCapturer& capturer,
                                    const RecordingAudioSample& buffer) = 0;
};

// Runs a capture session of its own for the chosen microphone (or the default one) while a
// recording runs. Its session is touched only on its session queue; buffers reach the delegate on
// its data queue. No error leaves it: a failed start is logged and leaves it stopped. Its tasks
// never outlive it: destroying it stops the session and drains both queues.
class MicrophoneAudioCapturer {
public:
    MicrophoneAudioCapturer(const std::optional<QString>& preferredDeviceID,
                            std::shared_ptr<MicrophoneCaptureSessionFactory> captureSessionFactory);
    ~MicrophoneAudioCapturer();
    MicrophoneAudioCapturer(const MicrophoneAudioCapturer&) = delete;
    MicrophoneAudioCapturer& operator=(const MicrophoneAudioCapturer&) = delete;

    // Set by the owner before `start()`; not owned, and cleared by the owner before it goes.
    void setDelegate(MicrophoneAudioCapturerDelegate* delegate);

    // Both return at once; they run in call order on the session queue.
    void start();
    void stop();

    // The session's buffer callback, on the data queue.
    void captureOutput(const RecordingAudioSample& buffer);

    std::optional<QString> preferredDeviceID() const { return m_preferredDeviceID; }
    // Waits for what was asked of the session queue so far (tests, clean-up).
    void waitUntilIdle();

private:
    void setupAndStartSession();
    void resetCaptureState();

    std::mutex m_delegateMutex;
    MicrophoneAudioCapturerDelegate* m_delegate = nullptr;
    std::shared_ptr<MicrophoneCaptureSessionFactory> m_captureSessionFactory;
    std::optional<QString> m_preferredDeviceID;
    std::shared_ptr<MicrophoneCaptureSession> m_captureSession; // on the session queue only
    bool m_isRunning = false;                                   // on the session queue only
    // Destroyed in reverse order: the session queue ends before the data queue drains.
    SerialQueue m_dataOutputQueue{"com.zelk.screenshot.microphone.data"};
    SerialQueue m_sessionQueue{"com.zelk.screenshot.microphone.session"};
};
