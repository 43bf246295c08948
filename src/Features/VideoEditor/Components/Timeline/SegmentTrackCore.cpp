/*
 * Turns pointer positions along a segment row into calls on the policy, which supplies the
 * segments and receives every change. Hit tests go through layout(), so a click reaches the block
 * as drawn, not its bare time span. A drag runs through beginDrag, continueDrag and endDrag: the
 * first freezes the segment's start and end, the second rebuilds the preview from those and the
 * translation, and the last writes the final preview and closes the gesture.
 */
#include "Features/VideoEditor/Components/Timeline/SegmentTrackCore.h"

#include "Features/VideoEditor/Components/Timeline/VideoTimelineGeometry.h"

#include <algorithm>
#include <chrono>
#include <cmath>

double SegmentTrackCore::systemUptime() {
    // CLOCK_MONOTONIC: seconds since boot, never set back.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

SegmentTrackCore::SegmentTrackCore(SegmentTrackPolicy& policy, Clock clock)
    : m_policy(policy), m_clock(std::move(clock)) {}

double SegmentTrackCore::pixelsPerSecond() const {
    const double D = videoDuration();
    return D > 0 ? m_width / D : 1;
}

double SegmentTrackCore::hoverTime() const {
    return VideoTimelineGeometry::timeForX(m_hoverX, videoDuration(), m_width);
}

SegmentTrackCore::SegmentLayout SegmentTrackCore::layout(const Span& segment) const {
    const double D = videoDuration(), W = m_width;
    // Written as a negation so that a NaN duration or width also takes the fallback.
    if (!(D > 0 && W > 0))
        return {0, minVisualBlockWidth, minVisualBlockWidth};
    const double rawStartX = VideoTimelineGeometry::xForTime(segment.startTime, D, W);
    const double rawWidth = VideoTimelineGeometry::xForTime(segment.duration, D, W);
    // The row's width is applied last, so in a row narrower than the minimum the block fills the
    // row instead of sticking out.
    const double width = std::min(std::max(minVisualBlockWidth, rawWidth), W);
    // A block widened near the end is pushed back into the row: a raw start of 990 and raw width
    // of 20 in a row of 1000 give width 64 and start 936.
    const double startX = std::max(0.0, std::min(std::max(W - width, 0.0), rawStartX));
    return {startX, startX + width, width};
}

std::optional<SegmentTrackCore::Hit> SegmentTrackCore::interactionSegment(double x) const {
    const std::optional<QUuid> selected = m_policy.selectedId();
    std::optional<Hit> best;
    double bestDistance = 0;
    for (const Span& s : m_policy.spans()) {
        const SegmentLayout l = layout(s);
        if (!(l.visualStartX <= x && x <= l.visualEndX))
            continue;
        // Widened blocks can overlap although their times do not; returning at once keeps the
        // selected one reachable under its neighbours.
        if (selected && s.id == *selected)
            return Hit{s, l};
        // Later segments win ties, hence ≤.
        const double distance = std::abs(l.centerX() - x);
        if (!best || distance <= bestDistance) {
            best = Hit{s, l};
            bestDistance = distance;
        }
    }
    return best;
}

void SegmentTrackCore::handleTap(double x) {
    const double D = videoDuration();
    if (!(D > 0))
        return;
    if (const auto hit = interactionSegment(x))
        m_policy.select(hit->segment.id);
    else
        m_policy.addAt(VideoTimelineGeometry::timeForX(x, D, m_width));
}

void SegmentTrackCore::handleDoubleTap(double x) {
    if (!(videoDuration() > 0))
        return;
    if (const auto hit = interactionSegment(x))
        m_policy.open(hit->segment.id);
}

void SegmentTrackCore::beginDrag(double x) {
    const auto hit = videoDuration() > 0 ? interactionSegment(x) : std::nullopt;
    if (!hit) {
        m_dragMode = DragMode::none;
        return;
    }
    m_dragSegmentId = hit->segment.id;
    m_dragInitialStartTime = hit->segment.startTime;
    m_dragInitialEndTime = hit->segment.endTime();
    m_dragPreview = hit->segment;
    m_lastDragModelUpdateTime.reset();
    // A 64 wide block drawn from 100 resizes its start up to 108 and its end from 156, and moves
    // in between. The start is tested first, so it wins where the two zones meet in a very narrow
    // block.
    if (x <= hit->layout.visualStartX + handleWidth)
        m_dragMode = DragMode::startEdge;
    else if (x >= hit->layout.visualEndX - handleWidth)
        m_dragMode = DragMode::endEdge;
    else
        m_dragMode = DragMode::position;
    // The flag pairs each beginGesture with one endGesture, even if a second beginDrag arrives
    // before endDrag.
    if (!m_gestureOpen) {
        m_gestureOpen = true;
        m_policy.beginGesture();
    }
    m_policy.select(hit->segment.id);
}

void SegmentTrackCore::continueDrag(double translationX) {
    if (!m_dragSegmentId)
        return;
    // Looked up afresh on each change, because the segment may have left the document during the
    // drag; the change is then ignored.
    const auto spans = m_policy.spans();
    const auto it =
        std::find_if(spans.begin(), spans.end(), [&](const Span& s) { return s.id == *m_dragSegmentId; });
    if (it == spans.end())
        return;
    const double pps = pixelsPerSecond();
    // The translation counts from the press, not from the last change, since previewSegment adds
    // it to the frozen times.
    const Span preview = previewSegment(*it, pps > 0 ? translationX / pps : 0);
    m_dragPreview = preview;
    commitDragPreviewIfNeeded(preview, false);
}

SegmentTrackCore::Span SegmentTrackCore::previewSegment(const Span& from, double deltaSeconds) const {
    const double D = videoDuration(), S0 = m_dragInitialStartTime, E0 = m_dragInitialEndTime;
    const double minimum = minimumSegmentSeconds;
    Span s = from;
    switch (m_dragMode) {
    case DragMode::none:
        break;
    case DragMode::position:
        // The length stays fixed and the start stops where the end meets the video's: with 10 s of
        // video, a 6–9 s segment dragged by 5 s lands on 7–10 s. The inner max keeps the limit at
        // 0 for a segment longer than the video.
        s.startTime = std::max(0.0, std::min(std::max(D - (E0 - S0), 0.0), S0 + deltaSeconds));
        s.duration = E0 - S0;
        break;
    case DragMode::startEdge: {
        // The end stays put and the start stops 0.5 s before it: 2–4 s dragged by 3 s becomes
        // 3.5–4 s.
        const double start = std::max(0.0, std::min(E0 - minimum, S0 + deltaSeconds));
        s.startTime = start;
        s.duration = std::max(E0 - start, minimum);
        break;
    }
    case DragMode::endEdge:
        s.startTime = S0;
        s.duration = std::max(std::max(S0 + minimum, std::min(D, E0 + deltaSeconds)) - S0, minimum);
        break;
    }
    return s;
}

void SegmentTrackCore::commitDragPreviewIfNeeded(const Span& preview, bool force) {
    const double now = m_clock();
    // A change skipped here is not lost: continueDrag has already stored it as the preview, which
    // endDrag writes by force.
    if (!force && m_lastDragModelUpdateTime && now - *m_lastDragModelUpdateTime < dragModelUpdateInterval)
        return;
    m_policy.write(preview);
    m_lastDragModelUpdateTime = now;
}

void SegmentTrackCore::endDrag() {
    // Written before endGesture, so the final position still belongs to the gesture.
    if (m_dragPreview)
        commitDragPreviewIfNeeded(*m_dragPreview, true);
    m_dragMode = DragMode::none;
    m_dragSegmentId.reset();
    m_dragPreview.reset();
    m_lastDragModelUpdateTime.reset();
    if (m_gestureOpen) {
        m_gestureOpen = false;
        m_policy.endGesture();
    }
}

SegmentTrackCore::Span SegmentTrackCore::drawnSpan(const Span& segment) const {
    return m_dragPreview && m_dragPreview->id == segment.id ? *m_dragPreview : segment;
}

void SegmentTrackCore::hover(double x) {
    m_isHovering = true;
    m_hoverX = x;
}

bool SegmentTrackCore::shouldShowPlaceholder() const {
    return m_isHovering && videoDuration() > 0 && m_dragMode == DragMode::none && !isHoveringOverSegment();
}

double SegmentTrackCore::placeholderWidth() const {
    const double D = videoDuration();
    if (!(D > 0))
        return minVisualBlockWidth;
    // In a 600 wide row for 60 s of video, an added length of 3 s would be 30 wide and is raised
    // to 64, like a real block.
    return std::min(std::max(minVisualBlockWidth, m_policy.addedSeconds() * m_width / D), m_width);
}

double SegmentTrackCore::placeholderX() const {
    const double w = placeholderWidth();
    // Centred on the pointer, then held inside the row; the outer max matters when the fallback
    // width exceeds the row's.
    return std::max(0.0, std::min(m_hoverX - w / 2, m_width - w));
}
