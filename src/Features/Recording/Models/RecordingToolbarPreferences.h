#pragma once

#include "RecordingOutputMode.h"
#include "Services/Capture/Recording/RecordingEncodingSettings.h"
#include "Services/Capture/Recording/RecordingSettings.h"

#include <QString>

class UserDefaults;

// Readers of the recording options (RecordingSettings), for code without a toolbar state. They
// never write. A Boolean counts only when it is stored as a Boolean or a number (non-zero is
// true); a text, a date or nothing gives the default.
namespace RecordingToolbarPreferences {

inline const QString systemDefaultDeviceID = QStringLiteral("system-default");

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
