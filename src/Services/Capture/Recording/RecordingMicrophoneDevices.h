/*
 * Describes one microphone choice, real or placeholder, and declares the functions that list the
 * choices, read the stored one and find the input to capture from.
 */
#pragma once

#include "Platform/Audio/AudioCapture.h"

#include <QString>
#include <optional>
#include <vector>

class UserDefaults;

struct RecordingMicrophoneDevice {
    // Reserved id: storedDeviceID returns it for an empty setting, and the lookup treats it as no
    // specific request.
    static inline const QString systemDefaultID = QStringLiteral("system-default");

    QString id; // the sound server's source name, or "system-default"
    QString name;
    bool isSystemDefault = false;
    // Set when a selected id matches no input; id keeps the selection while name holds only the
    // placeholder text.
    bool isUnavailable = false;

    QString displayName() const;
    static RecordingMicrophoneDevice systemDefault();
    bool operator==(const RecordingMicrophoneDevice&) const = default;
};

// The microphones of the sound server and the stored choice (RecordingSettings::microphoneDeviceID).
namespace RecordingMicrophoneDeviceProvider {

std::vector<AudioInputDevice> captureDevices(AudioCapture& audio);
std::vector<RecordingMicrophoneDevice> availableDevices(AudioCapture& audio,
                                                        const std::optional<QString>& selectedDeviceID);
QString storedDeviceID(const UserDefaults& defaults);
std::optional<AudioInputDevice> captureDevice(AudioCapture& audio, const std::optional<QString>& id);
std::optional<QString> normalizedCaptureDeviceID(const std::optional<QString>& id);
} // namespace RecordingMicrophoneDeviceProvider
