/*
 * Turns decoded frame times into begin and flush events on an even grid, where a flush carries the
 * delay of the frame begun before it. For each frame the caller runs advance with its time and
 * then setCurrent; finish closes the last one.
 */
#include "GIFFrameTimeline.h"

#include <algorithm>
#include <climits>
#include <cmath>

GIFFrameTimeline::GIFFrameTimeline(double durationSeconds, int fps) {
    const int f = std::max(fps, 1);
    m_interval = 1.0 / f;
    const double slots = std::ceil(f * durationSeconds);
    m_gridCount = slots >= double(INT_MAX) ? INT_MAX : std::max(1, int(slots));
}

int GIFFrameTimeline::delay(double from, double to) {
    // At 15 fps the times 0, 1/15, 2/15 and 3/15 round to 0, 7, 13 and 20, so the delays are 7, 6
    // and 7 and rounding does not drift.
    const double d = std::round(100.0 * to) - std::round(100.0 * from); // halves away from zero
    return int(std::max(2.0, std::min(d, double(INT_MAX))));
}

void GIFFrameTimeline::resolveGridPoint(int i, std::vector<Event>& events) {
    if (!m_currentSample)
        return;
    if (m_pendingSample && *m_pendingSample == *m_currentSample)
        return;
    const double g = gridTime(i);
    if (m_pendingSample)
        events.push_back(Event::flush(delay(m_pendingStart, g)));
    events.push_back(Event::begin(*m_currentSample));
    m_pendingSample = m_currentSample;
    m_pendingStart = g;
}

std::vector<GIFFrameTimeline::Event> GIFFrameTimeline::advance(double t) {
    std::vector<Event> events;
    // A slot exactly at t stays open, since the frame at t becomes current next and belongs in it.
    while (m_gridIndex < m_gridCount && gridTime(m_gridIndex) < t) {
        resolveGridPoint(m_gridIndex, events);
        ++m_gridIndex;
    }
    return events;
}

void GIFFrameTimeline::setCurrent(int sampleIndex) {
    m_currentSample = sampleIndex;
}

std::vector<GIFFrameTimeline::Event> GIFFrameTimeline::finish() {
    std::vector<Event> events;
    for (; m_gridIndex < m_gridCount; ++m_gridIndex)
        resolveGridPoint(m_gridIndex, events);
    const double end = gridTime(m_gridCount);
    if (!m_currentSample || (m_pendingSample && *m_pendingSample == *m_currentSample)) {
        if (m_pendingSample)
            events.push_back(Event::flush(delay(m_pendingStart, end)));
    } else {
        // The newest frame came after the last slot: it is shown for one more interval.
        if (m_pendingSample)
            events.push_back(Event::flush(delay(m_pendingStart, end)));
        // At 10 fps over 0.25 s with frames at 0 and 0.25, frame 0 fills all three slots (30
        // hundredths) and frame 1 gets 10 more.
        events.push_back(Event::begin(*m_currentSample));
        events.push_back(Event::flush(delay(end, end + m_interval)));
    }
    m_pendingSample.reset();
    return events;
}
