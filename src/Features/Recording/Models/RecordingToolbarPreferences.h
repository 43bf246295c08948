#pragma once

#include "RecordingOutputMode.h"
#include "Services/Capture/Recording/RecordingEncodingSettings.h"

#include <QString>

class UserDefaults;

// Readers of the recording options over their defaults keys, for code without a toolbar state.
// They never write. A Boolean key counts only when it holds a Boolean or a number (non-zero is
// true); a text, a date or nothing gives the default.
namespace RecordingToolbarPreferences {

inline const QString outputModeKey = QStringLiteral("recording.outputMode");
inline const QString captureAudioKey = QStringLiteral("recording.captureAudio");
inline const QString captureMicrophoneKey = QStringLiteral("recording.captureMicrophone");
inline const QString microphoneDeviceIDKey = QStringLiteral("recording.microphoneDeviceID");
inline const QString captureCameraKey = QStringLiteral("recording.captureCamera");
inline const QString cameraDeviceIDKey = QStringLiteral("recording.cameraDeviceID");
inline const QString highlightClicksKey = QStringLiteral("recording.highlightClicks");
inline const QString highlightCursorKey = QStringLiteral("recording.highlightCursor");
inline const QString showKeystrokesKey = QStringLiteral("recording.showKeystrokes");
inline const QString showCursorKey = QStringLiteral("recording.showCursor");
inline const QString hoverBarVisibleKey = QStringLiteral("recording.hoverBarVisible");
inline const QString dimNonSelectedAreaKey = QStringLiteral("recording.dimNonSelectedArea");
inline const QString showTimeOnMenuBarKey = QStringLiteral("recording.showTimeOnMenuBar");
inline const QString formatKey = QStringLiteral("recording.format");
inline const QString qualityKey = QStringLiteral("recording.quality");
inline const QString fpsKey = QStringLiteral("recording.fps");
inline const QString includeOwnAppKey = QStringLiteral("recording.includeOwnApp");
inline const QString systemDefaultDeviceID = QStringLiteral("system-default");

bool boolValue(const UserDefaults& defaults, const QString& key, bool fallback);

bool hoverBarVisible(const UserDefaults& defaults);
bool captureAudio(const UserDefaults& defaults);
bool captureMicrophone(const UserDefaults& defaults);
bool captureCamera(const UserDefaults& defaults);
bool highlightClicks(const UserDefaults& defaults);
bool highlightCursor(const UserDefaults& defaults);
bool showKeystrokes(const UserDefaults& defaults);
bool showCursor(const UserDefaults& defaults);
bool dimNonSelectedArea(const UserDefaults& defaults);
bool showTimeOnMenuBar(const UserDefaults& defaults);
RecordingOutputMode outputMode(const UserDefaults& defaults);
VideoFormat selectedFormat(const UserDefaults& defaults);
VideoQuality selectedQuality(const UserDefaults& defaults);
// Below 1, or missing, gives 30.
int fps(const UserDefaults& defaults);
QString microphoneDeviceID(const UserDefaults& defaults);
QString cameraDeviceID(const UserDefaults& defaults);

} // namespace RecordingToolbarPreferences
