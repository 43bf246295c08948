/*
 * Turns the enabled speed segments into an ordered run of spans over the trimmed video, then walks
 * that run to convert times either way. The constructor does all the building; the queries read
 * what it left. Both conversions add up scaled span lengths until they reach the span holding the
 * time.
 */
#include "Features/VideoEditor/Services/SpeedTimeMap.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double tolerance = 0.0001;

struct RateRange {
    double start, end, rate;
};

} // namespace

SpeedTimeMap::SpeedTimeMap(std::span<const SpeedSegment> speedSegments, double trimStart, double trimEnd) {
    const double trimmed = trimEnd - trimStart;
    m_originalDuration = std::isfinite(trimmed) && trimmed > 0 ? trimmed : 0;
    // An empty, reversed or non-finite trim leaves no spans: rate then answers 1 and both
    // conversions answer 0.
    if (m_originalDuration == 0)
        return;

    std::vector<RateRange> ranges;
    for (const SpeedSegment& segment : speedSegments) {
        if (!segment.isEnabled || segment.rate == 1)
            continue;
        // Cuts a time to the trim and counts it from the trim start: with a trim of 2 to 10, a
        // segment from 1 to 5 becomes 0 to 3.
        const auto clip = [&](double t) { return std::max(std::min(t, trimEnd), trimStart) - trimStart; };
        const RateRange range{clip(segment.startTime), clip(segment.endTime()),
                              SpeedSegment::clampRate(segment.rate)};
        // A stored segment may hold anything; one without a finite extent changes nothing.
        if (std::isfinite(range.start) && std::isfinite(range.end) && range.end - range.start > tolerance)
            ranges.push_back(range);
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });

    double cursor = 0;
    for (const RateRange& range : ranges) {
        // With ranges 0–4 and 3–6, the second starts at 4; one that ends inside the covered part
        // is skipped.
        const double s = std::max(cursor, range.start);
        if (range.end <= s)
            continue;
        // A gap no longer than the tolerance gets no span of its own, which leaves a tiny hole
        // that toScaled allows for.
        if (s > cursor + tolerance)
            m_spans.push_back({cursor, s - cursor, 1});
        m_spans.push_back({s, range.end - s, range.rate});
        cursor = range.end;
    }
    if (cursor < m_originalDuration - tolerance)
        m_spans.push_back({cursor, m_originalDuration - cursor, 1});
    if (m_spans.empty())
        m_spans.push_back({0, m_originalDuration, 1});
    for (const Span& span : m_spans)
        m_scaledDuration += span.scaledDuration();
}

double SpeedTimeMap::rate(double originalTime) const {
    for (const Span& span : m_spans)
        if (span.origStart <= originalTime && originalTime < span.origEnd())
            return span.rate;
    return m_spans.empty() ? 1 : m_spans.back().rate;
}

double SpeedTimeMap::toScaled(double originalTime) const {
    if (std::isnan(originalTime) || originalTime <= 0)
        return 0;
    double acc = 0;
    for (const Span& span : m_spans) {
        // With 0–4 at rate 2 and then rate 1, original 5 gives 2 + 1 = 3. The max keeps a time in
        // a hole from going below the span's start.
        if (originalTime < span.origEnd())
            return acc + std::max(originalTime - span.origStart, 0.0) / span.rate;
        acc += span.scaledDuration();
    }
    return m_scaledDuration;
}

double SpeedTimeMap::toOriginal(double scaledTime) const {
    if (m_spans.empty() || std::isnan(scaledTime) || scaledTime <= 0)
        return m_spans.empty() ? 0 : m_spans.front().origStart;
    double acc = 0;
    for (const Span& span : m_spans) {
        // The strict comparison sends a boundary time to the later span; the min stops rounding
        // from passing the span's end.
        if (scaledTime < acc + span.scaledDuration())
            return std::min(span.origStart + (scaledTime - acc) * span.rate, span.origEnd());
        acc += span.scaledDuration();
    }
    return m_spans.back().origEnd();
}

bool SpeedTimeMap::isIdentity() const {
    return std::all_of(m_spans.begin(), m_spans.end(), [](const Span& span) { return span.rate == 1; });
}
