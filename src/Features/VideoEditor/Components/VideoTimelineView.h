#pragma once

#include "Features/VideoEditor/Components/TimeValueAccessible.h"

#include <QPixmap>
#include <QWidget>

class TimelinePlayheadView;
class VideoEditorState;
class VideoTimelineFrameStrip;
class VideoTrimHandlesView;

// The timeline under the player: the frame-strip row (strip, trim handles, playhead) and a row for
// each visible track, all over one width W that stands for the whole source. A press or drag on
// the strip row scrubs within the kept range; a press on a trim handle goes to the handle. With the
// keyboard's focus, Left and Right move the playhead by a frame (Shift: a second).
// Heard as a slider whose value is the playhead's time.
class VideoTimelineView : public QWidget, public TimeValueControl {
    Q_OBJECT

public:
    explicit VideoTimelineView(VideoEditorState& state, QWidget* parent = nullptr);

    double accessibleSeconds() const override;
    double accessibleMaximumSeconds() const override;

    double totalHeight() const;
    VideoTimelineFrameStrip* frameStrip() const { return m_frameStrip; }
    VideoTrimHandlesView* trimHandles() const { return m_trimHandles; }
    TimelinePlayheadView* playhead() const { return m_playhead; }
    QWidget* zoomTrack() const { return m_zoomTrack; }
    QWidget* speedTrack() const { return m_speedTrack; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layoutRows();
    void updateRows();
    void updateFrameStrip();
    void scrubTo(double x);
    void endScrub();

    VideoEditorState& m_state;
    VideoTimelineFrameStrip* m_frameStrip = nullptr;
    VideoTrimHandlesView* m_trimHandles = nullptr;
    TimelinePlayheadView* m_playhead = nullptr;
    QWidget* m_zoomTrack = nullptr;
    QWidget* m_speedTrack = nullptr;
    bool m_scrubbing = false;
    QPixmap m_background; // the rounded backdrop at the current size
};
