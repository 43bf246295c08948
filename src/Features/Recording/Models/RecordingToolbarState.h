/*
 * Holds the choices and progress flags of a recording session and derives from them what will
 * really be recorded. The getters return plain fields, and the setters signal changed() when a
 * value differs. Choice and effect are kept apart: captureAudio() is the option as set, while
 * recordsSystemAudio() also asks whether the output mode has sound.
 */
#pragma once

#include "Features/Capture/RecordingCoordinating.h"
#include "RecordingOutputMode.h"

#include <QObject>
#include <QString>

class UserDefaults;

// The options of one recording session, each loaded from its defaults key and written back to
// that key as soon as it changes, and the three flags the coordinator sets while a session runs.
class RecordingToolbarState : public QObject {
    Q_OBJECT
public:
    // The defaults are kept by reference and must outlive this object.
    explicit RecordingToolbarState(UserDefaults& defaults, QObject* parent = nullptr);

    RecordingOutputMode outputMode() const { return m_outputMode; }
    bool captureAudio() const { return m_captureAudio; }
    bool captureMicrophone() const { return m_captureMicrophone; }
    QString microphoneDeviceID() const { return m_microphoneDeviceID; }
    bool captureCamera() const { return m_captureCamera; }
    QString cameraDeviceID() const { return m_cameraDeviceID; }
    bool highlightClicks() const { return m_highlightClicks; }
    bool highlightCursor() const { return m_highlightCursor; }
    bool showKeystrokes() const { return m_showKeystrokes; }
    bool showCursor() const { return m_showCursor; }
    RecordingCaptureMode captureMode() const { return m_captureMode; }
    bool isPreparingToRecord() const { return m_isPreparingToRecord; }
    bool isStopping() const { return m_isStopping; }
    UserDefaults& defaults() const { return m_defaults; }

    // False in a mode without audio even when the option is on. The option itself is left alone,
    // so it counts again after a change back to a mode with audio.
    bool recordsSystemAudio() const {
        return m_captureAudio && RecordingOutputModes::recordsAudio(m_outputMode);
    }
    // Independent of recordsSystemAudio(): both can be true at the same time.
    bool recordsMicrophone() const {
        return m_captureMicrophone && RecordingOutputModes::recordsAudio(m_outputMode);
    }
    // One of the two effects is enough, and showCursor() plays no part.
    bool hasMouseEffects() const { return m_highlightClicks || m_highlightCursor; }

    void setOutputMode(RecordingOutputMode mode);
    void setCaptureAudio(bool on);
    void setCaptureMicrophone(bool on);
    void setMicrophoneDeviceID(const QString& id);
    void setCaptureCamera(bool on);
    void setCameraDeviceID(const QString& id);
    void setHighlightClicks(bool on);
    void setHighlightCursor(bool on);
    void setShowKeystrokes(bool on);
    void setShowCursor(bool on);
    void setCaptureMode(RecordingCaptureMode mode);
    void setPreparingToRecord(bool preparing);
    void setStopping(bool stopping);

Q_SIGNALS:
    // Any field changed; the views redraw from the getters.
    void changed();

private:
    // Both templates are defined in the .cpp file beside the setters that use them, so other files
    // cannot instantiate them.
    template <typename T> void assign(T& field, const T& value, const QString& key);
    template <typename T> void assignFlag(T& field, const T& value);

    UserDefaults& m_defaults;
    RecordingOutputMode m_outputMode;
    bool m_captureAudio;
    bool m_captureMicrophone;
    QString m_microphoneDeviceID;
    bool m_captureCamera;
    QString m_cameraDeviceID;
    bool m_highlightClicks;
    bool m_highlightCursor;
    bool m_showKeystrokes;
    bool m_showCursor;
    // Captured mode and the two flags below are not stored, so a new object begins with these
    // values.
    RecordingCaptureMode m_captureMode = RecordingCaptureMode::area;
    bool m_isPreparingToRecord = false;
    bool m_isStopping = false;
};
