#pragma once

#include "Platform/Audio/AudioCapture.h"

#include <memory>

// libpulse on a threaded main loop: record streams of float32 48 kHz stereo from the default
// sink's monitor (what the speakers play) and from a source (a microphone), and playback streams to
// the default sink. Works with PipeWire's PulseAudio server too.
class PulseAudioCapture final : public AudioCapture {
public:
    PulseAudioCapture();
    ~PulseAudioCapture() override;

    std::expected<std::unique_ptr<AudioCaptureStream>, QString> systemAudioStream() override;
    std::expected<std::unique_ptr<AudioCaptureStream>, QString>
    microphoneStream(const std::optional<QString>& deviceID) override;
    std::vector<AudioInputDevice> inputDevices() override;
    std::optional<QString> serverProblem() override;
    WatchToken watchInputRemovals(std::function<void(const QString&)> onRemoved) override;
    std::expected<std::unique_ptr<AudioPlaybackStream>, QString> playbackStream() override;

    struct Connection;

private:
    std::expected<std::shared_ptr<Connection>, QString> connection();
    std::shared_ptr<Connection> m_connection;
};
