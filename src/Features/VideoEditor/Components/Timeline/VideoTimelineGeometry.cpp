/*
 * Converts between times and x positions and computes the row heights, as pure functions without
 * shared state.
 */
#include "Features/VideoEditor/Components/Timeline/VideoTimelineGeometry.h"

#include <algorithm>
#include <cmath>

namespace VideoTimelineGeometry {

double xForTime(double seconds, double duration, double width) {
    // Written as a negation so that a not-a-number duration is refused too.
    if (!(duration > 0))
        return 0;
    return seconds / duration * width;
}

double ratioForX(double x, double width) {
    double r = x / width;
    if (r > 1)
        r = 1;
    if (!(r >= 0))
        r = 0;
    return r;
}

double timeForX(double x, double duration, double width) {
    if (!(duration > 0))
        return 0;
    return ratioForX(x, width) * duration;
}

double playheadOffset(double seconds, double duration, double width) {
    if (!(duration > 0))
        return -1;
    // One point less is half the line's width: 5 s of 20 s over 400 points gives 99.
    return seconds / duration * width - 1;
}

double totalHeight(bool zoomTrackVisible, bool speedTrackVisible, bool isGif) {
    double h = frameStripHeight;
    if (zoomTrackVisible)
        h += rowSpacing + trackHeight;
    if (speedTrackVisible && !isGif)
        h += rowSpacing + trackHeight;
    return h;
}

double snappedX(double x, std::optional<double> playheadSeconds, double duration, double width,
                double threshold) {
    if (!playheadSeconds || !(width > 0) || !(duration > 0) || !std::isfinite(duration) ||
        !std::isfinite(*playheadSeconds))
        return x;
    // Clamped, so a playhead past the end snaps to the right edge.
    const double px = width * std::clamp(*playheadSeconds / duration, 0.0, 1.0);
    return std::fabs(x - px) <= threshold ? px : x;
}

double centredEdge(double x, double itemWidth, double width) {
    // The maximum comes last so that 0 wins when the item is wider than the row.
    return std::max(0.0, std::min(x - itemWidth / 2, width - itemWidth));
}

} // namespace VideoTimelineGeometry
