#pragma once

#include "AudioPlayback.h"

#include <QString>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// A chunk of captured sound: interleaved float32 stereo at 48 kHz, timed on the monotonic clock
// (microseconds) that the recorder's frames use.
struct AudioCaptureChunk {
    std::span<const float> samples;
    int64_t timeMicros = 0;
    double sampleRate = 48000;
    int channels = 2;
};

// One running capture of a sound source. Chunks arrive on the sound library's own thread.
class AudioCaptureStream {
public:
    virtual ~AudioCaptureStream() = default;
    std::function<void(const AudioCaptureChunk&)> onChunk;
    // The source went away or the server was lost; told once, on the sound thread.
    std::function<void(const QString&)> onFailure;
    virtual std::expected<void, QString> start() = 0;
    // Returns once no chunk is delivered any more.
    virtual void stop() = 0;
    // The device actually recorded (the server's name).
    virtual QString deviceID() const = 0;
};

struct AudioInputDevice {
    QString id;   // the server's source name
    QString name; // its description
    bool isDefault = false;
};

// The sound server: what the speakers play (system audio) and the microphones.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    virtual std::expected<std::unique_ptr<AudioCaptureStream>, QString> systemAudioStream() = 0;
    // `deviceID` absent: the server's default source.
    virtual std::expected<std::unique_ptr<AudioCaptureStream>, QString>
    microphoneStream(const std::optional<QString>& deviceID) = 0;
    // Sources that are not monitors of an output.
    virtual std::vector<AudioInputDevice> inputDevices() = 0;
    // Why the sound server cannot be reached; nothing while it answers.
    virtual std::optional<QString> serverProblem() { return std::nullopt; }
    // `onRemoved` is told the id of every such source that goes away (on the sound library's
    // thread) for as long as the token lives; a null token: removals cannot be watched.
    using WatchToken = std::shared_ptr<void>;
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the systems that watch keep it.
    virtual WatchToken watchInputRemovals(std::function<void(const QString& deviceID)> onRemoved) {
        (void)onRemoved;
        return nullptr;
    }

    // A paused stream to the default output.
    virtual std::expected<std::unique_ptr<AudioPlaybackStream>, QString> playbackStream() {
        return std::unexpected(QStringLiteral("No sound output"));
    }

    // The PulseAudio module, loaded on first use; a stand-in without sound when it cannot load.
    static AudioCapture& shared();
    static void setShared(AudioCapture* capture);
};

// The PulseAudio module's one exported symbol.
#define ZR_AUDIO_CAPTURE_SYMBOL "zrPulseAudioCapture"
