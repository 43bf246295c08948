/*
 * Loads the recording options from the defaults and keeps fields, stored values and listeners in
 * step as they are set. Option setters go through assign(), which stores the value under its key,
 * and the session's own state goes through assignFlag(), which leaves the defaults alone. Both
 * emit changed() only when the new value differs from the one held.
 */
#include "RecordingToolbarState.h"

#include "Platform/Foundation/UserDefaults.h"
#include "RecordingToolbarPreferences.h"

namespace P = RecordingToolbarPreferences;

// The initial values come through the checking readers, so an unknown output mode or an empty
// camera ID is already replaced here. The replacement is not written back.
RecordingToolbarState::RecordingToolbarState(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_outputMode(P::outputMode(defaults)),
      m_captureAudio(P::captureAudio(defaults)), m_captureMicrophone(P::captureMicrophone(defaults)),
      m_microphoneDeviceID(P::microphoneDeviceID(defaults)), m_captureCamera(P::captureCamera(defaults)),
      m_cameraDeviceID(P::cameraDeviceID(defaults)), m_highlightClicks(P::highlightClicks(defaults)),
      m_highlightCursor(P::highlightCursor(defaults)), m_showKeystrokes(P::showKeystrokes(defaults)),
      m_showCursor(P::showCursor(defaults)) {}

namespace {
// These overloads let assign() treat its three value types alike. A further type should get an
// overload of its own: an int, for one, would convert to bool.
QVariant stored(bool value) {
    return value;
}
QVariant stored(const QString& value) {
    return value;
}
// Stored in the raw form that the preferences' outputMode() parses at the next load.
QVariant stored(RecordingOutputMode value) {
    return RecordingOutputModes::rawValue(value);
}
} // namespace

// Every assignment writes its key, also one of the same value (a choice made again is stored).
template <typename T> void RecordingToolbarState::assign(T& field, const T& value, const QString& key) {
    // Compared before the field is overwritten, since afterwards the two would be equal.
    const bool differs = field != value;
    field = value;
    // Set before the signal goes out, so a listener that looks at the defaults does not run ahead
    // of the write.
    m_defaults.set(key, stored(value));
    if (differs)
        Q_EMIT changed();
}

// For state that lasts only as long as this object: an equal value is ignored outright, as there
// is no key to refresh.
template <typename T> void RecordingToolbarState::assignFlag(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

void RecordingToolbarState::setOutputMode(RecordingOutputMode mode) {
    assign(m_outputMode, mode, RecordingSettings::outputMode.name());
}
void RecordingToolbarState::setCaptureAudio(bool on) {
    assign(m_captureAudio, on, RecordingSettings::captureAudio.name());
}
void RecordingToolbarState::setCaptureMicrophone(bool on) {
    assign(m_captureMicrophone, on, RecordingSettings::captureMicrophone.name());
}
void RecordingToolbarState::setMicrophoneDeviceID(const QString& id) {
    assign(m_microphoneDeviceID, id, RecordingSettings::microphoneDeviceID.name());
}
void RecordingToolbarState::setCaptureCamera(bool on) {
    assign(m_captureCamera, on, RecordingSettings::captureCamera.name());
}
void RecordingToolbarState::setCameraDeviceID(const QString& id) {
    assign(m_cameraDeviceID, id, RecordingSettings::cameraDeviceID.name());
}
void RecordingToolbarState::setHighlightClicks(bool on) {
    assign(m_highlightClicks, on, RecordingSettings::highlightClicks.name());
}
void RecordingToolbarState::setHighlightCursor(bool on) {
    assign(m_highlightCursor, on, RecordingSettings::highlightCursor.name());
}
void RecordingToolbarState::setShowKeystrokes(bool on) {
    assign(m_showKeystrokes, on, RecordingSettings::showKeystrokes.name());
}
void RecordingToolbarState::setShowCursor(bool on) {
    assign(m_showCursor, on, RecordingSettings::showCursor.name());
}
void RecordingToolbarState::setCaptureMode(RecordingCaptureMode mode) {
    assignFlag(m_captureMode, mode);
}
void RecordingToolbarState::setPreparingToRecord(bool preparing) {
    assignFlag(m_isPreparingToRecord, preparing);
}
void RecordingToolbarState::setStopping(bool stopping) {
    assignFlag(m_isStopping, stopping);
}
