#include "RecordingToolbarPreferences.h"

#include "Platform/Foundation/UserDefaults.h"

#include "Services/Capture/Recording/RecordingMicrophoneDevices.h"

#include <QMetaType>
#include <limits>

namespace RecordingToolbarPreferences {

bool boolValue(const UserDefaults& defaults, const QString& key, bool fallback) {
    const QVariant value = defaults.object(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (UserDefaults::isNumber(value))
        return UserDefaults::numberAsBool(value).value_or(fallback);
    return fallback;
}

bool hoverBarVisible(const UserDefaults& d) {
    return boolValue(d, hoverBarVisibleKey, true);
}
bool captureAudio(const UserDefaults& d) {
    return boolValue(d, captureAudioKey, true);
}
bool captureMicrophone(const UserDefaults& d) {
    return boolValue(d, captureMicrophoneKey, false);
}
bool captureCamera(const UserDefaults& d) {
    return boolValue(d, captureCameraKey, false);
}
bool highlightClicks(const UserDefaults& d) {
    return boolValue(d, highlightClicksKey, false);
}
bool highlightCursor(const UserDefaults& d) {
    return boolValue(d, highlightCursorKey, false);
}
bool showKeystrokes(const UserDefaults& d) {
    return boolValue(d, showKeystrokesKey, false);
}
bool showCursor(const UserDefaults& d) {
    return boolValue(d, showCursorKey, true);
}
bool dimNonSelectedArea(const UserDefaults& d) {
    return boolValue(d, dimNonSelectedAreaKey, true);
}
bool showTimeOnMenuBar(const UserDefaults& d) {
    return boolValue(d, showTimeOnMenuBarKey, true);
}

namespace {
std::optional<QString> storedString(const UserDefaults& defaults, const QString& key) {
    const QVariant value = defaults.object(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}
} // namespace

RecordingOutputMode outputMode(const UserDefaults& d) {
    return RecordingOutputModes::fromRawValue(storedString(d, outputModeKey).value_or(QString()))
        .value_or(RecordingOutputMode::video);
}

VideoFormat selectedFormat(const UserDefaults& d) {
    return VideoFormats::fromRawValue(storedString(d, formatKey).value_or(QString()))
        .value_or(VideoFormat::mp4);
}

VideoQuality selectedQuality(const UserDefaults& d) {
    return VideoQualities::fromRawValue(storedString(d, qualityKey).value_or(QString()))
        .value_or(VideoQuality::high);
}

int fps(const UserDefaults& d) {
    const qint64 value = d.optionalInteger(fpsKey).value_or(0);
    return value < 1 ? 30 : int(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

QString microphoneDeviceID(const UserDefaults& d) {
    return RecordingMicrophoneDeviceProvider::storedDeviceID(d);
}

QString cameraDeviceID(const UserDefaults& d) {
    const QString id = storedString(d, cameraDeviceIDKey).value_or(QString());
    return id.isEmpty() ? systemDefaultDeviceID : id;
}

} // namespace RecordingToolbarPreferences
