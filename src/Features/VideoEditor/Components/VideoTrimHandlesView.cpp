/*
 * Draws the two trim handles and the frame between them, and turns drags and arrow keys into new
 * trim points. A press picks a handle, a move past a threshold opens an undo group, and each later
 * move maps its x to a time and writes it to the editor state. Release, hiding and a lost grab all
 * close the group through the same exit. The trim points themselves are kept only in the state:
 * positions are computed from it when needed, and its change signals bring the repaint and move
 * the keyboard stops.
 */
#include "Features/VideoEditor/Components/VideoTrimHandlesView.h"

#include "Features/VideoEditor/Components/TimeValueAccessible.h"
#include "Features/VideoEditor/Components/TimelineKeys.h"
#include "Features/VideoEditor/Components/VideoTimelineGeometry.h"
#include "Features/VideoEditor/Document/VideoEditorPlayback.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/Localization/Texts/VideoEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor yellow(255, 204, 0);

} // namespace

// One handle as the keyboard reaches it: a stop of its own over the drawn handle, which the mouse
// passes through; Left and Right move the trim point by a frame (Shift: a second), one undo step
// a key.
class VideoTrimHandlesView::HandleKeys final : public QWidget, public TimeValueControl {
public:
    HandleKeys(VideoEditorState& state, bool isStart, QWidget* parent)
        : QWidget(parent), m_state(state), m_isStart(isStart) {
        TimeValueAccessible::install();
        setObjectName(isStart ? QStringLiteral("trimStartHandle") : QStringLiteral("trimEndHandle"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(isStart ? L10n::VideoEditor::trimStart() : L10n::VideoEditor::trimEnd());
        sync();
    }
    // The description is set before the notice goes out, so a listener that reads it back then
    // gets the new trim time.
    void sync() {
        setAccessibleDescription(
            VideoEditorPlayback::formatTime(m_isStart ? m_state.trimStart() : m_state.trimEnd()));
        TimeValueAccessible::notifyChanged(this);
    }
    double accessibleSeconds() const override {
        return (m_isStart ? m_state.trimStart() : m_state.trimEnd()).seconds().value_or(0);
    }
    double accessibleMaximumSeconds() const override { return m_state.timeline().durationSeconds(); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const auto step = TimelineKeys::arrowStep(*event, m_state.frameDurationSeconds());
        // A key that gives no step goes to the base class, so it can travel on to the parent. The
        // negated comparison also turns away a length that is not a number.
        if (!step || !(m_state.timeline().durationSeconds() > 0)) {
            QWidget::keyPressEvent(event);
            return;
        }
        const MediaTime from = m_isStart ? m_state.trimStart() : m_state.trimEnd();
        // The step carries its own sign: with a step of 0.04, a trim point at 2.00 s goes to 2.04
        // s, and with -0.04 to 1.96 s.
        const MediaTime to = MediaTime::fromSeconds(from.seconds().value_or(0) + *step);
        if (m_isStart)
            m_state.setTrimStart(to, true);
        else
            m_state.setTrimEnd(to, true);
    }

private:
    VideoEditorState& m_state;
    bool m_isStart;
};

VideoTrimHandlesView::VideoTrimHandlesView(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    TimelineKeys::passSpaceToPlay(*this);
    m_startKeys = new HandleKeys(state, true, this);
    m_endKeys = new HandleKeys(state, false, this);
    // Runs for a change from any source, a drag and a key alike, so the focus stops and their
    // spoken times follow the drawn handles.
    const auto redraw = [this] {
        placeHandleKeys();
        update();
    };
    connect(&state, &VideoEditorState::trimStartChanged, this, redraw);
    connect(&state, &VideoEditorState::trimEndChanged, this, redraw);
    connect(&state, &VideoEditorState::durationChanged, this, redraw);
}

double VideoTrimHandlesView::durationSeconds() const {
    return m_state.timeline().durationSeconds();
}

// Without a known length the start sits at the left edge and the end at the right, so the frame
// spans the whole row. A trim point without usable seconds falls back the same way, the start to 0
// and the end to the full length.
double VideoTrimHandlesView::startHandleOffset() const {
    const double d = durationSeconds();
    return d > 0 ? VideoTimelineGeometry::xForTime(m_state.trimStart().seconds().value_or(0), d, width()) : 0;
}

double VideoTrimHandlesView::endHandleOffset() const {
    const double d = durationSeconds();
    return d > 0 ? VideoTimelineGeometry::xForTime(m_state.trimEnd().seconds().value_or(d), d, width())
                 : timelineWidth();
}

QRectF VideoTrimHandlesView::handleRect(double offset) const {
    // A timeline narrower than a handle narrows the handles, so both stay inside it.
    const double w = std::min(handleWidth, std::max(0.0, timelineWidth()));
    return QRectF(VideoTimelineGeometry::centredEdge(offset, w, timelineWidth()), top(), w, handleHeight);
}

QRectF VideoTrimHandlesView::startHandleRect() const {
    return handleRect(startHandleOffset());
}

QRectF VideoTrimHandlesView::endHandleRect() const {
    return handleRect(endHandleOffset());
}

MediaTime VideoTrimHandlesView::timeAtTimelineOffset(double x) const {
    const double d = durationSeconds();
    // With no width or no finite positive length there is no scale between x and time, so the
    // answer is zero.
    if (!(timelineWidth() > 0) || !std::isfinite(d) || !(d > 0))
        return MediaTime::zero();
    return MediaTime::fromSeconds(VideoTimelineGeometry::timeForX(x, d, timelineWidth()));
}

void VideoTrimHandlesView::placeHandleKeys() {
    // Handle edges can be fractional; the aligned rectangle is the smallest whole-number one
    // around them, so the focus stop covers the full handle.
    m_startKeys->setGeometry(startHandleRect().toAlignedRect());
    m_endKeys->setGeometry(endHandleRect().toAlignedRect());
    m_startKeys->sync();
    m_endKeys->sync();
}

// The handles' x positions scale with the width, so the stops must be placed again even though no
// trim time changed.
void VideoTrimHandlesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHandleKeys();
}

void VideoTrimHandlesView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = timelineWidth(), y = top();
    const double start = startHandleOffset(), end = endHandleOffset();
    const QColor shade(0, 0, 0, 128);
    // Darkens what the trim cuts away: with a width of 600 and handles at 100 and 500, the bands
    // are 0 to 100 and 500 to 600. They end at the trim points, beneath the handles drawn later.
    p.fillRect(QRectF(0, y, std::max(0.0, start), handleHeight), shade);
    p.fillRect(QRectF(end, y, std::max(0.0, w - end), handleHeight), shade);

    const QRectF s = startHandleRect(), e = endHandleRect();
    // Runs from the start handle's left edge to the end handle's right edge, as both are equally
    // wide: lefts of 10 and 110 with a width of 12 give 112, so the frame ends at 122.
    const double frameWidth = std::max(0.0, s.width() + e.left() - s.left());
    if (frameWidth > 0) {
        // The 3-point line lies inside the frame.
        p.setPen(QPen(yellow, 3));
        p.setBrush(Qt::NoBrush);
        // A pen paints half its width on each side of the path, so insetting by 1.5 puts the outer
        // edge on the frame. The outer corner radius is then 4.5 + 1.5 = 6.
        p.drawRoundedRect(QRectF(s.left(), y, frameWidth, handleHeight).adjusted(1.5, 1.5, -1.5, -1.5), 4.5,
                          4.5);
    }
    const auto handle = [&](const QRectF& r, bool isStart, bool dragging) {
        if (r.width() <= 0)
            return;
        p.setPen(Qt::NoPen);
        p.setBrush(dragging ? QColor(Qt::white) : yellow);
        p.drawRoundedRect(r, 3, 3);
        SymbolImage::paint(p, QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16),
                           isStart ? u"chevron.compact.left" : u"chevron.compact.right",
                           QColor(0, 0, 0, 128));
    };
    handle(s, true, isDraggingStart());
    // The end handle lies on top where they overlap, as it takes the press there.
    handle(e, false, isDraggingEnd());
}

void VideoTrimHandlesView::mousePressEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    const auto grabs = [&](const QRectF& r) {
        // The area that takes a press is larger than the drawn handle by the outset on every side,
        // which makes a narrow handle easier to hit.
        return r.adjusted(-hitOutset, -hitOutset, hitOutset, hitOutset).contains(pos);
    };
    Handle h = Handle::none;
    // Nothing to trim before the movie's length is known.
    if (event->button() == Qt::LeftButton && durationSeconds() > 0) {
        if (grabs(endHandleRect()))
            h = Handle::end;
        else if (grabs(startHandleRect()))
            h = Handle::start;
    }
    if (h == Handle::none) {
        // The row beneath scrubs.
        event->ignore();
        return;
    }
    // The press only arms the drag. The trim and the undo history stay untouched until the pointer
    // has moved far enough.
    m_handle = h;
    m_pressPosition = pos;
    m_dragging = false;
    event->accept();
}

void VideoTrimHandlesView::mouseMoveEvent(QMouseEvent* event) {
    if (m_handle == Handle::none) {
        event->ignore();
        return;
    }
    // A release that never reached us (the grab was taken away) still ends the drag.
    if (!(event->buttons() & Qt::LeftButton)) {
        endDrag();
        return;
    }
    const QPointF pos = event->position();
    if (!m_dragging) {
        const QPointF moved = pos - m_pressPosition;
        // The distance is measured straight from the press point, so 3 across and 4 down count as
        // 5. A plain click therefore changes nothing and leaves no empty undo group.
        if (std::hypot(moved.x(), moved.y()) < dragThreshold)
            return;
        m_dragging = true;
        // The snap target stays where the playhead was now, even once the drag pushes it along.
        m_dragPlayheadTime = m_state.playbackState().currentTime();
        // The whole drag is one undo step, from the value before it to the value at release.
        m_state.beginUndoGroup();
        update();
    }
    // The trim point goes to the pointer's own x; the distance between the press and the handle's
    // centre is not kept.
    dragTo(pos.x());
}

void VideoTrimHandlesView::dragTo(double x) {
    const double w = timelineWidth();
    // The pointer can leave the widget while the button is held, so x is held to the row first.
    // Snapping follows, against the playhead time saved when the drag began.
    x = std::clamp(x, 0.0, std::max(0.0, w));
    x = VideoTimelineGeometry::snappedX(x, m_dragPlayheadTime ? m_dragPlayheadTime->seconds() : std::nullopt,
                                        durationSeconds(), w, playheadSnapThreshold);
    const MediaTime time = timeAtTimelineOffset(x);
    if (m_handle == Handle::start)
        m_state.setTrimStart(time, true);
    else
        m_state.setTrimEnd(time, true);
}

void VideoTrimHandlesView::mouseReleaseEvent(QMouseEvent* event) {
    if (m_handle == Handle::none) {
        event->ignore();
        return;
    }
    endDrag();
}

void VideoTrimHandlesView::hideEvent(QHideEvent*) {
    // A widget hidden in mid-drag may get no release, which would leave the undo group open and
    // collect later edits into it.
    endDrag();
}

// Can be called with no drag running: the group is closed only if one was opened, so begin and end
// stay paired. The flag must be read before it is reset.
void VideoTrimHandlesView::endDrag() {
    if (m_dragging)
        m_state.endUndoGroup();
    m_dragging = false;
    m_handle = Handle::none;
    m_dragPlayheadTime.reset();
    update();
}
