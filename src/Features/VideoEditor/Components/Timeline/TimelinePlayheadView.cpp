#include "Features/VideoEditor/Components/Timeline/TimelinePlayheadView.h"

#include "Features/VideoEditor/Components/Timeline/VideoTimelineGeometry.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"

#include <QPainter>

#include <cmath>

TimelinePlayheadView::TimelinePlayheadView(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto follow = [this] { place(m_timelineWidth, height()); };
    connect(&state.playbackState(), &VideoEditorPlaybackState::currentTimeChanged, this, follow);
    connect(&state, &VideoEditorState::durationChanged, this, follow);
}

double TimelinePlayheadView::playheadOffset(double timelineWidth) const {
    return VideoTimelineGeometry::playheadOffset(m_state.playbackState().currentTime().seconds().value_or(0),
                                                 m_state.timeline().durationSeconds(), timelineWidth);
}

void TimelinePlayheadView::place(double timelineWidth, int height) {
    m_timelineWidth = timelineWidth;
    // Positions are whole pixels; a line moving by less than one stays put, which spares paints.
    const QRect to(int(std::lround(playheadOffset(timelineWidth))), 0, lineWidth, height);
    if (to == geometry())
        return;
    // What lies under the old and the new place is repainted as one rectangle: two thin ones make
    // a clip that Qt paints through its thread pool, waiting for it, on every move.
    if (QWidget* under = parentWidget(); under && isVisible())
        under->update(geometry().united(to));
    setGeometry(to);
}

void TimelinePlayheadView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(255, 59, 48));
}
