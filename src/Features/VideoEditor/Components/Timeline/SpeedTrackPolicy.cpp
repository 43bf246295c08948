/*
 * Answers the segment row from the editor state's speed segments and passes its changes on to that
 * state, keeping no copy of its own.
 */
#include "Features/VideoEditor/Components/Timeline/SpeedTrackPolicy.h"

#include "Features/VideoEditor/Document/VideoEditorState.h"

std::vector<SegmentTrackPolicy::Span> SpeedTrackPolicy::spans() const {
    std::vector<Span> out;
    out.reserve(m_state.speedSegments().size());
    for (const SpeedSegment& s : m_state.speedSegments())
        out.push_back({s.id, s.startTime, s.duration});
    return out;
}

std::optional<QUuid> SpeedTrackPolicy::selectedId() const {
    return m_state.selectedSpeedId();
}

void SpeedTrackPolicy::select(const QUuid& id) {
    m_state.selectSpeed(id);
}

// The new segment is centred on the click: 3 s added at 10 s asks for 8.5–11.5 s. Near the start
// the range can begin below 0, and fitting it is left to the document.
void SpeedTrackPolicy::addAt(double time) {
    const double half = addedSeconds() / 2;
    m_state.addSpeed(time - half, time + half, addedRate);
}

void SpeedTrackPolicy::open(const QUuid& id) {
    m_state.selectSpeed(id);
    // The callback is optional; without it, opening only selects.
    if (m_openRatePicker)
        m_openRatePicker(id);
}

void SpeedTrackPolicy::write(const Span& span) {
    m_state.updateSpeed(span.id, std::nullopt, span.startTime, span.duration);
}

void SpeedTrackPolicy::remove(const QUuid& id) {
    m_state.removeSpeed(id);
}
