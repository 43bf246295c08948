#pragma once

#include "Features/VideoEditor/Models/MediaTime.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <optional>

class VideoEditorState;

// The kept range over the frame strip: shades outside it, a yellow frame around it and a handle at
// each end. A handle takes a press within 10 points of it and starts dragging after 10 points of
// movement; the drag moves the trim point live, snapping to where the playhead was when the drag
// began, and the whole drag is one undo step. Presses away from the handles pass to the row below.
// Each handle is a stop of the keyboard, named for the accessibility tree, that the arrow keys move.
class VideoTrimHandlesView : public QWidget {
    Q_OBJECT

public:
    static constexpr double handleWidth = 14;
    static constexpr double handleHeight = 60;
    static constexpr double playheadSnapThreshold = 10;
    static constexpr double hitOutset = 10;
    static constexpr double dragThreshold = 10;

    explicit VideoTrimHandlesView(VideoEditorState& state, QWidget* parent = nullptr);

    bool isDraggingStart() const { return m_dragging && m_handle == Handle::start; }
    bool isDraggingEnd() const { return m_dragging && m_handle == Handle::end; }

    // The timeline width W is this layer's width.
    double timelineWidth() const { return width(); }
    double startHandleOffset() const;
    double endHandleOffset() const;
    // The handles as drawn, in this layer's coordinates (narrowed to W when W is below a handle's width).
    QRectF startHandleRect() const;
    QRectF endHandleRect() const;
    // The time at x, limited to the source; zero without a width or a duration.
    MediaTime timeAtTimelineOffset(double x) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class HandleKeys;
    enum class Handle { none, start, end };
    void placeHandleKeys();
    double durationSeconds() const;
    QRectF handleRect(double offset) const;
    double top() const { return (height() - handleHeight) / 2; }
    void dragTo(double x);
    void endDrag();

    VideoEditorState& m_state;
    Handle m_handle = Handle::none;
    QPointF m_pressPosition;
    bool m_dragging = false;
    std::optional<MediaTime> m_dragPlayheadTime;
    HandleKeys* m_startKeys = nullptr;
    HandleKeys* m_endKeys = nullptr;
};
