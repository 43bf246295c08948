#pragma once

#include <QWidget>

class VideoEditorState;

// The red 2-point line of the playhead over the frame-strip row; it follows playback and scrubbing
// and lets every press through to the row and the trim handles beneath.
class TimelinePlayheadView : public QWidget {
    Q_OBJECT

public:
    static constexpr int lineWidth = 2;

    explicit TimelinePlayheadView(VideoEditorState& state, QWidget* parent = nullptr);

    // Leading edge of the line over a row `timelineWidth` wide.
    double playheadOffset(double timelineWidth) const;
    // Moves the line to the playhead over the parent's width, `height` tall.
    void place(double timelineWidth, int height);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VideoEditorState& m_state;
    double m_timelineWidth = 0;
};
