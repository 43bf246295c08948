/*
 * Connects the generic segment row to the document's zooms: spans copies out their ids and times,
 * and the other methods forward to VideoEditorState.
 */
#include "Features/VideoEditor/Components/Timeline/ZoomTrackPolicy.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"

std::vector<SegmentTrackPolicy::Span> ZoomTrackPolicy::spans() const {
    std::vector<Span> out;
    out.reserve(m_state.zoomSegments().size());
    for (const ZoomSegment& s : m_state.zoomSegments())
        out.push_back({s.id, s.startTime, s.duration});
    return out;
}

std::optional<QUuid> ZoomTrackPolicy::selectedId() const {
    return m_state.selectedZoomId();
}

void ZoomTrackPolicy::select(const QUuid& id) {
    m_state.selectZoom(id);
}

void ZoomTrackPolicy::addAt(double time) {
    m_state.addZoom(time);
}

void ZoomTrackPolicy::open(const QUuid& id) {
    m_state.openZoomConfiguration(id);
}

void ZoomTrackPolicy::write(const Span& span) {
    // Names just the start and duration, so a move or resize carries no zoom level or type with
    // it.
    m_state.updateZoom(span.id, {.startTime = span.startTime, .duration = span.duration});
}

void ZoomTrackPolicy::remove(const QUuid& id) {
    m_state.removeZoom(id);
}
