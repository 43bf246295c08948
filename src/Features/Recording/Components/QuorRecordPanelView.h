#pragma once

#include "Platform/Appearance/ColorScheme.h"

#include <QWidget>
#include <functional>

class RecordingToolbarState;
class QAbstractButton;
class QToolButton;

// The record panel: the record button, the output format and the tiles of system audio,
// microphone, camera and mouse effects. Every choice is written straight into the state.
class QuorRecordPanelView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    // The microphone rows, fetched each time the menu opens.
    struct DeviceRow {
        QString id;
        QString title;
    };
    using DeviceList = std::function<std::vector<DeviceRow>(const QString& selectedID)>;

    QuorRecordPanelView(RecordingToolbarState& state, ColorScheme scheme, std::function<void()> onRecord,
                        DeviceList microphones, DeviceList cameras, QWidget* parent = nullptr);

    // Whether the camera may be used, and the alert when it may not; a camera choice waits for the
    // first. Unset: every choice applies.
    std::function<bool()> cameraAccessGranted;
    std::function<void()> showCameraAccessAlert;

    QAbstractButton* recordButton() const { return m_record; }
    QToolButton* microphoneTile() const { return m_microphone; }
    QToolButton* cameraTile() const { return m_camera; }
    QToolButton* mouseEffectsTile() const { return m_mouse; }
    QAbstractButton* speakerTile() const { return m_speaker; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void fillMicrophoneMenu();
    void fillCameraMenu();
    void fillMouseMenu();

    RecordingToolbarState& m_state;
    ColorScheme m_scheme;
    std::function<void()> m_onRecord;
    DeviceList m_microphones;
    DeviceList m_cameras;
    QAbstractButton* m_record = nullptr;
    QAbstractButton* m_mp4 = nullptr;
    QAbstractButton* m_gif = nullptr;
    QAbstractButton* m_speaker = nullptr;
    QToolButton* m_microphone = nullptr;
    QToolButton* m_camera = nullptr;
    QToolButton* m_mouse = nullptr;
};
