#include "AudioCapture.h"

#include "Platform/Foundation/InstalledFacility.h"

namespace {

// Until the sound server is reached: no source, no device.
class NoAudioCapture final : public AudioCapture {
public:
    std::expected<std::unique_ptr<AudioCaptureStream>, QString> systemAudioStream() override {
        return std::unexpected(QStringLiteral("No sound server"));
    }
    std::expected<std::unique_ptr<AudioCaptureStream>, QString>
    microphoneStream(const std::optional<QString>&) override {
        return std::unexpected(QStringLiteral("No sound server"));
    }
    std::vector<AudioInputDevice> inputDevices() override { return {}; }
};

} // namespace

ZR_INSTALLED_FACILITY(AudioCapture, NoAudioCapture, shared, setShared)
