/*
 * Turns the stored recording options into values that callers can use directly, with a fallback
 * for what cannot be accepted. The Boolean readers pass straight through to their
 * RecordingSettings key, while the enum, frame rate and camera readers check the value first.
 * Nothing is cached here, so a call after a change sees the new value.
 */
#include "RecordingToolbarPreferences.h"

#include "Platform/Foundation/UserDefaults.h"

#include "Services/Capture/Recording/RecordingMicrophoneDevices.h"

#include <QMetaType>
#include <limits>

namespace RecordingToolbarPreferences {

bool hoverBarVisible(const UserDefaults& d) {
    return RecordingSettings::hoverBarVisible.read(d);
}
bool captureAudio(const UserDefaults& d) {
    return RecordingSettings::captureAudio.read(d);
}
bool captureMicrophone(const UserDefaults& d) {
    return RecordingSettings::captureMicrophone.read(d);
}
bool captureCamera(const UserDefaults& d) {
    return RecordingSettings::captureCamera.read(d);
}
bool highlightClicks(const UserDefaults& d) {
    return RecordingSettings::highlightClicks.read(d);
}
bool highlightCursor(const UserDefaults& d) {
    return RecordingSettings::highlightCursor.read(d);
}
bool showKeystrokes(const UserDefaults& d) {
    return RecordingSettings::showKeystrokes.read(d);
}
bool showCursor(const UserDefaults& d) {
    return RecordingSettings::showCursor.read(d);
}
bool dimNonSelectedArea(const UserDefaults& d) {
    return RecordingSettings::dimNonSelectedArea.read(d);
}
bool showTimeOnMenuBar(const UserDefaults& d) {
    return RecordingSettings::showTimeOnMenuBar.read(d);
}

// A stored value that matches no mode counts as video, so the caller gets a valid mode whatever
// was saved.
RecordingOutputMode outputMode(const UserDefaults& d) {
    return RecordingOutputModes::fromRawValue(RecordingSettings::outputMode.read(d))
        .value_or(RecordingOutputMode::video);
}

VideoFormat selectedFormat(const UserDefaults& d) {
    return VideoFormats::fromRawValue(RecordingSettings::format.read(d)).value_or(VideoFormat::mp4);
}

VideoQuality selectedQuality(const UserDefaults& d) {
    return VideoQualities::fromRawValue(RecordingSettings::quality.read(d)).value_or(VideoQuality::high);
}

// Zero and negative rates are replaced, so 0 and -5 give the default and 1 passes. No upper limit
// is applied.
int fps(const UserDefaults& d) {
    const int value = RecordingSettings::fps.read(d);
    return value < 1 ? RecordingSettings::fps.defaultValue : value;
}

QString microphoneDeviceID(const UserDefaults& d) {
    return RecordingMicrophoneDeviceProvider::storedDeviceID(d);
}

// An empty ID becomes systemDefaultDeviceID, so callers need not treat it as a case of its own.
QString cameraDeviceID(const UserDefaults& d) {
    const QString id = RecordingSettings::cameraDeviceID.read(d);
    return id.isEmpty() ? systemDefaultDeviceID : id;
}

} // namespace RecordingToolbarPreferences
