/*
 * Builds the list of microphone choices from the capture inputs and resolves a requested id back
 * to one of them. The id "system-default" means no particular device: normalizedCaptureDeviceID
 * turns it, like an empty id, into nullopt, and both the list and the lookup pass through that
 * step. Both also read the inputs through captureDevices, so they share one name order. No device
 * list is cached here, so each call asks AudioCapture again.
 */
#include "RecordingMicrophoneDevices.h"

#include "Platform/Foundation/UserDefaults.h"
#include "RecordingSettings.h"
#include "Shared/Localization/L10n.h"

#include <QSet>
#include <algorithm>

namespace {
QString systemDefaultText() {
    return L10n::string(QStringLiteral("microphone.system-default"),
                        QStringLiteral("System Default Microphone"));
}
QString unavailableText() {
    return L10n::string(QStringLiteral("microphone.unavailable"), QStringLiteral("Unavailable"));
}
} // namespace

QString RecordingMicrophoneDevice::displayName() const {
    return isSystemDefault ? systemDefaultText() : isUnavailable ? unavailableText() : name;
}

RecordingMicrophoneDevice RecordingMicrophoneDevice::systemDefault() {
    return {systemDefaultID, systemDefaultText(), true, false};
}

namespace RecordingMicrophoneDeviceProvider {

std::optional<QString> normalizedCaptureDeviceID(const std::optional<QString>& id) {
    if (!id || id->isEmpty() || *id == RecordingMicrophoneDevice::systemDefaultID)
        return std::nullopt;
    return id;
}

std::vector<AudioInputDevice> captureDevices(AudioCapture& audio) {
    std::vector<AudioInputDevice> devices = audio.inputDevices();
    // Names that compare equal once case is folded keep the order AudioCapture gave them.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const AudioInputDevice& a, const AudioInputDevice& b) {
                         return QString::localeAwareCompare(a.name.toCaseFolded(), b.name.toCaseFolded()) < 0;
                     });
    return devices;
}

std::vector<RecordingMicrophoneDevice> availableDevices(AudioCapture& audio,
                                                        const std::optional<QString>& selected) {
    std::vector<RecordingMicrophoneDevice> list{RecordingMicrophoneDevice::systemDefault()};
    // Seeding the set with the default's id keeps an input of that id from being listed twice;
    // among inputs sharing an id, the first in name order wins.
    QSet<QString> seen{RecordingMicrophoneDevice::systemDefaultID};
    for (const AudioInputDevice& d : captureDevices(audio))
        if (!seen.contains(d.id)) {
            seen.insert(d.id);
            list.push_back({d.id, d.name, false, false});
        }
    // A selected id that no input has is still listed, last and marked unavailable: "usb-1"
    // selected with only "a" connected gives system default, "a", "usb-1".
    if (const auto id = normalizedCaptureDeviceID(selected); id && !seen.contains(*id))
        list.push_back({*id, unavailableText(), false, true});
    return list;
}

QString storedDeviceID(const UserDefaults& defaults) {
    const QString stored = RecordingSettings::microphoneDeviceID.read(defaults);
    return stored.isEmpty() ? RecordingMicrophoneDevice::systemDefaultID : stored;
}

// An id that is absent from the inputs falls through to the input flagged as default, then to the
// first by name, so the result can differ from the request. Only an empty input list gives
// nullopt.
std::optional<AudioInputDevice> captureDevice(AudioCapture& audio, const std::optional<QString>& requested) {
    const auto devices = captureDevices(audio);
    if (const auto id = normalizedCaptureDeviceID(requested))
        for (const AudioInputDevice& d : devices)
            if (d.id == *id)
                return d;
    for (const AudioInputDevice& d : devices)
        if (d.isDefault)
            return d;
    if (!devices.empty())
        return devices.front();
    return std::nullopt;
}

} // namespace RecordingMicrophoneDeviceProvider
