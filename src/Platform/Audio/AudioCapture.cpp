/*
 * Stands in front of the sound module: each request asks module() for its AudioCapture and passes
 * the call on. When that fails, the load error is returned in whatever form the method allows, as
 * the error of a stream request or as the server's problem; the device list is then empty and the
 * watch token null.
 */
#include "AudioCapture.h"

#include "Platform/Foundation/InstalledFacility.h"
#include "Platform/Foundation/ModuleLoader.h"

namespace {

// Loads the PulseAudio module with the first request; without it there is no source and no device.
class ModuleAudioCapture final : public AudioCapture {
public:
    std::expected<std::unique_ptr<AudioCaptureStream>, QString> systemAudioStream() override {
        auto loaded = module().offer<AudioCapture>();
        if (!loaded)
            return std::unexpected(loaded.error());
        return (*loaded)->systemAudioStream();
    }
    std::expected<std::unique_ptr<AudioCaptureStream>, QString>
    microphoneStream(const std::optional<QString>& deviceID) override {
        auto loaded = module().offer<AudioCapture>();
        if (!loaded)
            return std::unexpected(loaded.error());
        return (*loaded)->microphoneStream(deviceID);
    }
    std::vector<AudioInputDevice> inputDevices() override {
        auto loaded = module().offer<AudioCapture>();
        return loaded ? (*loaded)->inputDevices() : std::vector<AudioInputDevice>{};
    }
    // A module that cannot be loaded is reported like a server that cannot be reached, so the
    // caller learns the reason either way.
    std::optional<QString> serverProblem() override {
        auto loaded = module().offer<AudioCapture>();
        return loaded ? (*loaded)->serverProblem() : std::optional<QString>(loaded.error());
    }
    std::expected<std::unique_ptr<AudioPlaybackStream>, QString> playbackStream() override {
        auto loaded = module().offer<AudioCapture>();
        if (!loaded)
            return std::unexpected(loaded.error());
        return (*loaded)->playbackStream();
    }
    // The null token tells the caller that removals are not being watched; onRemoved is then never
    // kept or called.
    WatchToken watchInputRemovals(std::function<void(const QString&)> onRemoved) override {
        auto loaded = module().offer<AudioCapture>();
        return loaded ? (*loaded)->watchInputRemovals(std::move(onRemoved)) : nullptr;
    }
};

} // namespace

ZR_INSTALLED_FACILITY(AudioCapture, ModuleAudioCapture, shared, setShared)
