#pragma once

#include "Platform/Appearance/ColorScheme.h"
#include "Services/Capture/Recording/ScreenRecordingManager.h"

#include <QWidget>
#include <functional>

class QuorBarIconButton;
class QuorFilledButton;
class RecordingAnnotationState;
class RecordingAudioLevelMeter;
class RecordingToolbarState;

// The strip shown while recording: drag grip, pause, the time against the limit, the microphone
// level (when the microphone is recorded), the pen switch and stop.
class QuorRecordingBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 44;
    static constexpr std::array<float, 4> barThresholds{0.05f, 0.25f, 0.5f, 0.75f};

    struct Actions {
        std::function<void()> togglePause;
        std::function<void()> stop;
        std::function<void(double)> annotateButtonLayout; // the pen button's centre from the left edge
    };
    QuorRecordingBarView(RecordingToolbarState& state, RecordingAnnotationState& annotation,
                         RecordingAudioLevelMeter* meter, ColorScheme scheme, Actions actions,
                         QWidget* parent = nullptr);

    // What the recorder says now; the bar redraws from it.
    void setRecorderState(RecordingState state, int elapsedSeconds, const QString& formattedDuration);
    RecordingState recorderState() const { return m_recorderState; }
    QString timeText() const;
    double annotateButtonCenterX() const;
    QuorBarIconButton* pauseButton() const { return m_pause; }
    QuorBarIconButton* penButton() const { return m_pen; }
    QuorFilledButton* stopButton() const { return m_stop; }
    QWidget* levelView() const { return m_level; }
    QWidget* timeView() const { return m_time; }
    // Points of the bar that are not a control: dragging them moves the window.
    bool isBackground(const QPoint& p) const;

private:
    void refresh();
    void reportPenLayout();

    RecordingToolbarState& m_state;
    RecordingAnnotationState& m_annotation;
    RecordingAudioLevelMeter* m_meter;
    ColorScheme m_scheme;
    Actions m_actions;
    RecordingState m_recorderState = RecordingState::recording;
    int m_elapsed = 0;
    QString m_duration = QStringLiteral("00:00");
    double m_lastReportedPenX = -1;
    QuorBarIconButton* m_pause = nullptr;
    QuorBarIconButton* m_pen = nullptr;
    QuorFilledButton* m_stop = nullptr;
    QWidget* m_time = nullptr;
    QWidget* m_level = nullptr;
    QWidget* m_grip = nullptr;
};
