#pragma once

#include "Features/VideoEditor/Components/VideoControlsLayoutStyle.h"

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class VideoEditorState;

// The row under the player: the time, step back, play or pause (Space), step forward and the
// source's length in the middle, and the status chips (zoom count, "Auto", kept and output
// length) on the right. Both sides get the wider side's width, so the transport stays centred;
// the sizes step down with the row's width.
class VideoControlsView : public QWidget {
    Q_OBJECT

public:
    static constexpr double stepIntervalSeconds = 1.0;

    explicit VideoControlsView(VideoEditorState& state, QWidget* parent = nullptr);

    VideoControlsLayoutStyle layoutStyle() const { return m_style; }
    // The texts of the chips shown, in their order.
    QStringList chipTexts() const;
    int reservedSideWidth() const { return m_reservedSideWidth; }
    QAbstractButton* stepBackButton() const { return m_stepBack; }
    QAbstractButton* playPauseButton() const { return m_playPause; }
    QAbstractButton* stepForwardButton() const { return m_stepForward; }
    QLabel* currentTimeLabel() const { return m_currentTime; }
    QLabel* durationLabel() const { return m_duration; }
    QWidget* centerTransport() const { return m_center; }

protected:
    void resizeEvent(QResizeEvent*) override;
    // Space goes to the focused control unless that passes it to Play.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyMetrics();
    void updateTimes();
    void updateChips();
    void balanceSides();

    VideoEditorState& m_state;
    VideoControlsLayoutStyle m_style = VideoControlsLayoutStyle::wide;
    int m_reservedSideWidth = 0;
    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_centerRow = nullptr;
    QHBoxLayout* m_chipRow = nullptr;
    QWidget* m_left = nullptr;
    QWidget* m_center = nullptr;
    QWidget* m_right = nullptr;
    QLabel* m_currentTime = nullptr;
    QLabel* m_duration = nullptr;
    QAbstractButton* m_stepBack = nullptr;
    QAbstractButton* m_playPause = nullptr;
    QAbstractButton* m_stepForward = nullptr;
    std::vector<QWidget*> m_chips;
};
