#include "RecordingToolbarState.h"

#include "Platform/Foundation/UserDefaults.h"
#include "RecordingToolbarPreferences.h"

namespace P = RecordingToolbarPreferences;

RecordingToolbarState::RecordingToolbarState(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_outputMode(P::outputMode(defaults)),
      m_captureAudio(P::captureAudio(defaults)), m_captureMicrophone(P::captureMicrophone(defaults)),
      m_microphoneDeviceID(P::microphoneDeviceID(defaults)), m_captureCamera(P::captureCamera(defaults)),
      m_cameraDeviceID(P::cameraDeviceID(defaults)), m_highlightClicks(P::highlightClicks(defaults)),
      m_highlightCursor(P::highlightCursor(defaults)), m_showKeystrokes(P::showKeystrokes(defaults)),
      m_showCursor(P::showCursor(defaults)) {}

namespace {
QVariant stored(bool value) {
    return value;
}
QVariant stored(const QString& value) {
    return value;
}
QVariant stored(RecordingOutputMode value) {
    return RecordingOutputModes::rawValue(value);
}
} // namespace

// Every assignment writes its key, also one of the same value (a choice made again is stored).
template <typename T> void RecordingToolbarState::assign(T& field, const T& value, const QString& key) {
    const bool differs = field != value;
    field = value;
    m_defaults.set(key, stored(value));
    if (differs)
        Q_EMIT changed();
}

template <typename T> void RecordingToolbarState::assignFlag(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

void RecordingToolbarState::setOutputMode(RecordingOutputMode mode) {
    assign(m_outputMode, mode, P::outputModeKey);
}
void RecordingToolbarState::setCaptureAudio(bool on) {
    assign(m_captureAudio, on, P::captureAudioKey);
}
void RecordingToolbarState::setCaptureMicrophone(bool on) {
    assign(m_captureMicrophone, on, P::captureMicrophoneKey);
}
void RecordingToolbarState::setMicrophoneDeviceID(const QString& id) {
    assign(m_microphoneDeviceID, id, P::microphoneDeviceIDKey);
}
void RecordingToolbarState::setCaptureCamera(bool on) {
    assign(m_captureCamera, on, P::captureCameraKey);
}
void RecordingToolbarState::setCameraDeviceID(const QString& id) {
    assign(m_cameraDeviceID, id, P::cameraDeviceIDKey);
}
void RecordingToolbarState::setHighlightClicks(bool on) {
    assign(m_highlightClicks, on, P::highlightClicksKey);
}
void RecordingToolbarState::setHighlightCursor(bool on) {
    assign(m_highlightCursor, on, P::highlightCursorKey);
}
void RecordingToolbarState::setShowKeystrokes(bool on) {
    assign(m_showKeystrokes, on, P::showKeystrokesKey);
}
void RecordingToolbarState::setShowCursor(bool on) {
    assign(m_showCursor, on, P::showCursorKey);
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
