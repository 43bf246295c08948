#pragma once

#include "Features/VideoEditor/Models/MediaTime.h"
#include "Features/VideoEditor/Models/SpeedSegment.h"

#include <span>
#include <vector>

// The piecewise-linear map from trimmed source time (seconds from the trim start) to output time
// after the speed changes.
class SpeedTimeMap {
public:
    struct Span {
        double origStart = 0;
        double origDuration = 0;
        double rate = 1;

        double origEnd() const { return origStart + origDuration; }
        double scaledDuration() const { return origDuration / rate; }
        bool operator==(const Span&) const = default;
    };

    SpeedTimeMap() = default;
    // Where enabled segments overlap, the one that starts first keeps the overlap.
    SpeedTimeMap(std::span<const SpeedSegment> speedSegments, double trimStart, double trimEnd);

    const std::vector<Span>& spans() const { return m_spans; }
    double originalDuration() const { return m_originalDuration; }
    double scaledDuration() const { return m_scaledDuration; }

    double rate(double originalTime) const;
    // Continuous and non-decreasing; a time in a hole between spans maps to the next span's start.
    double toScaled(double originalTime) const;
    // The inverse of toScaled: a scaled time at a span boundary maps to the start of the later span.
    double toOriginal(double scaledTime) const;
    bool isIdentity() const;
    MediaTime scaledMediaDuration() const {
        return MediaTime::fromSeconds(m_scaledDuration, MediaTime::editTimescale);
    }

    bool operator==(const SpeedTimeMap&) const = default;

private:
    std::vector<Span> m_spans;
    double m_originalDuration = 0;
    double m_scaledDuration = 0;
};
