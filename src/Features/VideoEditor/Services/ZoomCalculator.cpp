/*
 * Pure functions that turn a zoom segment and a moment into a zoom level, and a level with its
 * centre into a crop or a view shift. `interpolateZoom` takes its ramp length from
 * `transitionSeconds` and its curve from `easeInOutCubic`. The crop and the shift both treat a
 * level of 1 or less, or one that is not a number, as no zoom.
 */
#include "Features/VideoEditor/Services/ZoomCalculator.h"

#include "Features/VideoEditor/Models/AutoFocusSettings.h"

#include <algorithm>
#include <cmath>

namespace ZoomCalculator {

std::optional<ZoomSegment> activeSegment(double time, std::span<const ZoomSegment> segments) {
    for (auto it = segments.rbegin(); it != segments.rend(); ++it)
        if (it->isEnabled && it->contains(time))
            return *it;
    return std::nullopt;
}

double clampTransitionDuration(double seconds) {
    return clampedToClosedRange(seconds, 0.15, 0.75);
}

// The halves meet at 0.5, where both formulas give 0.5; 0.25 gives 0.0625 and 0.75 gives 0.9375.
double easeInOutCubic(double x) {
    if (x < 0.5)
        return 4 * x * x * x;
    const double f = 2 - 2 * x;
    return 1 - f * f * f / 2;
}

double transitionSeconds(const ZoomSegment& segment, double transitionDuration) {
    return std::min(clampTransitionDuration(transitionDuration), 0.45 * segment.duration);
}

InterpolatedZoom interpolateZoom(const ZoomSegment& segment, double currentTime, double transitionDuration) {
    if (!segment.isEnabled)
        return {};
    const double elapsed = currentTime - segment.startTime;
    // The end is exclusive, and the negated comparison also turns away a duration that is not a
    // number.
    if (std::isnan(elapsed) || elapsed < 0 || !(elapsed < segment.duration))
        return {1, segment.zoomCenter, 0};
    const double transition = transitionSeconds(segment, transitionDuration);
    // The floor keeps the divisor below away from 0 for extremely short segments.
    const double zoomInEnd = std::max(transition, 0.0001);
    const double zoomOutStart = std::min(segment.duration, std::max(0.0, segment.duration - transition));
    // With 4 s, level 2 and a 0.5 s transition, both 0.25 s and 3.75 s into the segment give
    // progress 0.5 and level 1.5.
    double progress = 1;
    if (elapsed < zoomInEnd)
        progress = easeInOutCubic(elapsed / zoomInEnd);
    else if (elapsed > zoomOutStart)
        progress = 1 - easeInOutCubic((elapsed - zoomOutStart) / (segment.duration - zoomOutStart));
    return {1 + (segment.zoomLevel - 1) * progress, segment.zoomCenter, progress};
}

QPointF interpolateCenter(QPointF from, QPointF to, double progress) {
    const double p = clampedToClosedRange(progress, 0, 1);
    return {from.x() + (to.x() - from.x()) * p, from.y() + (to.y() - from.y()) * p};
}

QRectF calculateCropRect(QPointF center, double zoomLevel, QSizeF frameSize) {
    const double W = frameSize.width(), H = frameSize.height();
    if (!(zoomLevel > 1))
        return {0, 0, W, H};
    const double w = W / zoomLevel, h = H / zoomLevel;
    const auto limited = [](double v, double upper) {
        v = std::min(v, upper);
        return std::isnan(v) || v < 0 ? 0.0 : v;
    };
    // For a 1920 wide frame at level 2 and centre x 0.9, the left edge would be 1728 - 480 = 1248
    // and is held at 960.
    return {limited(center.x() * W - w / 2, W - w), limited(center.y() * H - h / 2, H - h), w, h};
}

QSizeF calculateTransform(double zoomLevel, QPointF center, QSizeF viewSize) {
    if (!(zoomLevel > 1))
        return {0, 0};
    return {(0.5 - center.x()) * viewSize.width() * zoomLevel,
            (0.5 - center.y()) * viewSize.height() * zoomLevel};
}

} // namespace ZoomCalculator
