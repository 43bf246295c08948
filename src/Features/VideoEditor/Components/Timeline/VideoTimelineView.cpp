/*
 * Stacks the frame strip, trim handles, playhead line and the zoom and speed rows, and turns
 * presses and arrow keys into playback moves. Document signals lead to updateFrameStrip or
 * updateRows, and the latter sets visibility, then height, then positions. A press on the strip
 * opens a scrub that m_scrubbing marks; moves continue it, and endScrub closes it on release, on a
 * move without the button or on hiding.
 */
#include "Features/VideoEditor/Components/Timeline/VideoTimelineView.h"

#include "Features/VideoEditor/Components/Timeline/SpeedTimelineTrack.h"
#include "Features/VideoEditor/Components/Timeline/TimelineKeys.h"
#include "Features/VideoEditor/Components/Timeline/TimelinePlayheadView.h"
#include "Features/VideoEditor/Components/Timeline/VideoTimelineFrameStrip.h"
#include "Features/VideoEditor/Components/Timeline/VideoTimelineGeometry.h"
#include "Features/VideoEditor/Components/Timeline/VideoTrimHandlesView.h"
#include "Features/VideoEditor/Components/Timeline/ZoomTimelineTrack.h"
#include "Features/VideoEditor/Document/VideoEditorState.h"
#include "Shared/Localization/Texts/VideoEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace VideoTimelineGeometry;

VideoTimelineView::VideoTimelineView(VideoEditorState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("videoTimeline"));
    // Before the name: naming makes the accessible, which must come from the time's factory.
    TimeValueAccessible::install();
    setAccessibleName(L10n::VideoEditor::timeline());
    TimelineKeys::passSpaceToPlay(*this);
    // A click on the strip or Tab gives it the arrow keys, which move the playhead.
    setFocusPolicy(Qt::StrongFocus);
    // Later siblings lie on top of earlier ones, so this order puts the trim handles over the
    // frames and the playhead line over both.
    m_frameStrip = new VideoTimelineFrameStrip(this);
    m_trimHandles = new VideoTrimHandlesView(state, this);
    m_playhead = new TimelinePlayheadView(state, this);
    m_zoomTrack = new ZoomTimelineTrack(state, this);
    m_speedTrack = new SpeedTimelineTrack(state, this);

    connect(&state, &VideoEditorState::isZoomTrackVisibleChanged, this, &VideoTimelineView::updateRows);
    connect(&state, &VideoEditorState::isSpeedTrackVisibleChanged, this, &VideoTimelineView::updateRows);
    connect(&state, &VideoEditorState::frameThumbnailsChanged, this, &VideoTimelineView::updateFrameStrip);
    connect(&state, &VideoEditorState::isExtractingFramesChanged, this, &VideoTimelineView::updateFrameStrip);
    connect(&state.playbackState(), &VideoEditorPlaybackState::currentTimeChanged, this,
            [this] { TimeValueAccessible::notifyChanged(this); });
    // The signals report later changes, so the present state is read once here, after all the
    // children exist.
    updateFrameStrip();
    updateRows();
}

double VideoTimelineView::accessibleSeconds() const {
    // A time that has no seconds value is reported as 0.
    return m_state.playbackState().currentTime().seconds().value_or(0);
}

double VideoTimelineView::accessibleMaximumSeconds() const {
    return m_state.timeline().durationSeconds();
}

double VideoTimelineView::totalHeight() const {
    return VideoTimelineGeometry::totalHeight(m_state.isZoomTrackVisible(), m_state.isSpeedTrackVisible(),
                                              m_state.isGIF());
}

void VideoTimelineView::updateFrameStrip() {
    m_frameStrip->setContent(m_state.frameThumbnails(), m_state.isExtractingFrames());
}

void VideoTimelineView::updateRows() {
    m_zoomTrack->setVisible(m_state.isZoomTrackVisible());
    m_speedTrack->setVisible(m_state.isSpeedTrackVisible() && !m_state.isGIF());
    setFixedHeight(int(totalHeight()));
    // Called directly because the height may stay the same and bring no resize: swapping the zoom
    // row for the speed row keeps it at 102, yet the rows must move.
    layoutRows();
}

void VideoTimelineView::layoutRows() {
    const int w = width(), strip = int(frameStripHeight), track = int(trackHeight), gap = int(rowSpacing);
    // Centres the 50-point frames in the 64-point strip row, which leaves 7 points above and
    // below; the trim handles use the full 64.
    const int stripTop = (strip - int(VideoTimelineFrameStrip::stripHeight)) / 2;
    m_frameStrip->setGeometry(0, stripTop, w, int(VideoTimelineFrameStrip::stripHeight));
    m_trimHandles->setGeometry(0, 0, w, strip);
    // The line shows over the strip row only, as the row clips it.
    m_playhead->place(w, strip);
    int y = strip;
    for (QWidget* row : {m_zoomTrack, m_speedTrack}) {
        // Tests isHidden, not isVisible, which is false for every child until the window is shown
        // and would leave the rows unplaced. With both rows shown they start at 70 and 108 and end
        // at 140, the same as totalHeight.
        if (row->isHidden())
            continue;
        y += gap;
        row->setGeometry(0, y, w, track);
        y += track;
    }
}

void VideoTimelineView::resizeEvent(QResizeEvent*) {
    layoutRows();
}

void VideoTimelineView::paintEvent(QPaintEvent*) {
    // Drawn once a size: a picture put up unscaled is a plain copy, where Qt splits a filled
    // rounded shape over its thread pool and waits for it each time the playhead moves.
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    // The ratio is compared as well as the size, since a different ratio needs a new picture even
    // where the pixel count happens to match.
    if (m_background.size() != pixels || m_background.devicePixelRatio() != dpr) {
        m_background = QPixmap(pixels);
        m_background.setDevicePixelRatio(dpr);
        m_background.fill(Qt::transparent);
        QPainter p(&m_background);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 51));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);
}

void VideoTimelineView::scrubTo(double x) {
    // The press and each later move come through here, so scrubbing is started just when playback
    // is not in it yet.
    if (!m_state.playbackState().isScrubbing())
        m_state.playback().startScrubbing();
    const double t = timeForX(x, m_state.timeline().durationSeconds(), width());
    m_state.playback().scrub(MediaTime::fromSeconds(t));
}

void VideoTimelineView::endScrub() {
    // Makes the call harmless without a running scrub, which hideEvent relies on, and keeps
    // endScrubbing from being called twice for one press.
    if (!m_scrubbing)
        return;
    m_scrubbing = false;
    m_state.playback().endScrubbing();
}

void VideoTimelineView::mousePressEvent(QMouseEvent* event) {
    // Only the strip row scrubs, and only a movie whose length is known.
    if (event->button() != Qt::LeftButton || event->position().y() >= frameStripHeight ||
        !(m_state.timeline().durationSeconds() > 0)) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    m_scrubbing = true;
    scrubTo(event->position().x());
}

void VideoTimelineView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_scrubbing) {
        event->ignore();
        return;
    }
    // The button is up although no release arrived here, so the scrub ends now instead of
    // following a bare pointer.
    if (!(event->buttons() & Qt::LeftButton)) {
        endScrub();
        return;
    }
    scrubTo(event->position().x());
}

void VideoTimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_scrubbing) {
        event->ignore();
        return;
    }
    endScrub();
}

void VideoTimelineView::keyPressEvent(QKeyEvent* event) {
    const auto step = TimelineKeys::arrowStep(*event, m_state.frameDurationSeconds());
    if (!step || !(m_state.timeline().durationSeconds() > 0)) {
        // Keys that give no step, and all keys while the duration is unknown, take the base
        // class's path and can travel on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    m_state.playback().stepTimeline(*step);
}

void VideoTimelineView::hideEvent(QHideEvent*) {
    // A scrub left running would keep the playhead from following playback.
    endScrub();
}
