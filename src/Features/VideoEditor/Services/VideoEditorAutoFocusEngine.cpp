/*
 * Builds a camera path from recorded cursor samples and answers where the camera is at a given
 * time. buildPath cleans and sorts the samples, then moves the camera towards the cursor in small
 * steps; center interpolates the result, and cameraState joins it with the zoom's level and
 * progress. trimmedPath and then scaledPath carry a path from source time to output time. The
 * lookups rely on path times that increase, which appendDeduplicated keeps up.
 */
#include "Features/VideoEditor/Services/VideoEditorAutoFocusEngine.h"

#include "Features/VideoEditor/Services/SpeedTimeMap.h"
#include "Features/VideoEditor/Services/ZoomCalculator.h"

#include <algorithm>
#include <cmath>

namespace VideoEditorAutoFocusEngine {

namespace {

constexpr double sameTime = 0.0001;
const QPointF frameCenter{0.5, 0.5};

// A cursor sample with y counted from the top and both coordinates held within 0 to 1, whichever
// way the recording counted them.
struct CanonicalCursorSample {
    double time;
    QPointF point;
    bool isInsideCapture;
};

// NaN becomes 0, so a bad coordinate cannot spread through the camera's sums.
double unit(double v) {
    return v <= 0 || std::isnan(v) ? 0 : (v > 1 ? 1 : v);
}

QPointF clampedToUnitRect(QPointF p) {
    return {unit(p.x()), unit(p.y())};
}

double length(QPointF p) {
    return std::hypot(p.x(), p.y());
}

QPointF canonicalPoint(const RecordedMouseSample& sample, RecordingCoordinateSpace space) {
    const double y =
        space == RecordingCoordinateSpace::bottomLeftNormalized ? 1 - sample.normalizedY : sample.normalizedY;
    return clampedToUnitRect({sample.normalizedX, y});
}

// The samples timed within [from, to] (and not after the video's end), sorted by time, a later
// sample replacing one less than 0.1 ms before it. With a preceding sample, the last one before
// `from` leads, so the cursor's place at `from` is known. Holds only what the window holds.
std::vector<CanonicalCursorSample> canonicalSamples(const RecordingMetadata& metadata, double from, double to,
                                                    bool withPreceding) {
    std::vector<size_t> picked;
    std::optional<size_t> preceding;
    const auto& samples = metadata.mouseSamples;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = samples[i].time;
        if (!std::isfinite(t) || t > to)
            continue;
        // Samples before the window are not collected; the latest is remembered, and of two with
        // equal times the one further on in the list wins.
        if (t >= from)
            picked.push_back(i);
        else if (withPreceding && (!preceding || t >= samples[*preceding].time))
            preceding = i;
    }
    // The stable sort keeps recorded order among equal times, so the merging below lets the later
    // recorded sample win.
    std::stable_sort(picked.begin(), picked.end(),
                     [&](size_t a, size_t b) { return samples[a].time < samples[b].time; });
    if (preceding)
        picked.insert(picked.begin(), *preceding);

    std::vector<CanonicalCursorSample> result;
    result.reserve(picked.size());
    for (size_t i : picked) {
        const RecordedMouseSample& s = samples[i];
        CanonicalCursorSample c{s.time, canonicalPoint(s, metadata.coordinateSpace), s.isInsideCapture};
        if (!result.empty() && std::fabs(result.back().time - c.time) < sameTime)
            result.back() = c;
        else
            result.push_back(c);
    }
    return result;
}

// Appends keeping the times strictly increasing: a sample less than 0.1 ms after the last (or,
// from sub-steps that overran a close sample, before it) replaces it.
void appendDeduplicated(AutoFocusCameraPath& path, AutoFocusCameraSample sample) {
    if (!path.empty()) {
        sample.time = std::max(sample.time, path.back().time);
        if (sample.time - path.back().time < sameTime) {
            path.back() = sample;
            return;
        }
    }
    path.push_back(sample);
}

// Keeps the visible crop inside the frame: at zoom 2 cropHalf is 0.25, so each axis stays within
// 0.25 to 0.75.
QPointF clampCenter(QPointF c, double cropHalf) {
    const auto axis = [&](double v) { return std::min(std::max(v, cropHalf), 1 - cropHalf); };
    return {axis(c.x()), axis(c.y())};
}

// Limits the followed cursor to 4 frame units a second, so a jump in the recording does not throw
// the camera. Over 0.1 s it may cover 0.4; a jump of 0.8 is cut to half its way.
QPointF clampedCursorPoint(QPointF from, QPointF to, double deltaTime) {
    const QPointF delta = to - from;
    const double dist = length(delta);
    const double maxDist = 4 * std::max(deltaTime, 0.0001);
    if (dist > maxDist && dist > 0.0001)
        return clampedToUnitRect(from + delta * std::min(maxDist / dist, 1.0));
    return clampedToUnitRect(to);
}

double motionIntensity(QPointF from, QPointF to, double deltaTime) {
    return unit(length(to - from) / std::max(deltaTime, 0.0001) / 1.2);
}

// The share of the remaining distance covered in one step. The exponential makes the result depend
// on elapsed time rather than on the number of steps: with response 7 and no motion, a sixtieth of
// a second covers about 11%.
double smoothingAlpha(double stepTime, double response, double motion) {
    return unit(1 - std::exp(-(response + 6 * motion) * stepTime));
}

// The centre moves just far enough to put the cursor on the zone's edge: centre 0.5, zone 0.1 and
// cursor 0.7 give 0.6, while a cursor at 0.55 leaves it at 0.5.
double deadZoneAxis(double center, double cursor, double zone) {
    if (cursor < center - zone)
        return cursor + zone;
    if (cursor > center + zone)
        return cursor - zone;
    return center;
}

double cropHalfOf(double level) {
    return 0.5 / AutoFocusSettings::clampZoomLevel(level);
}

int64_t subSteps(double dt) {
    // A hair of tolerance, so a step of exactly two sixtieths read from rounded times stays two.
    const double steps = std::ceil(dt * 60 - 1e-9);
    // Written as a negation so that NaN also takes the cap; converting NaN or a huge value to an
    // integer would be undefined.
    if (!(steps < double(maximumStepsPerGap)))
        return maximumStepsPerGap;
    return std::max<int64_t>(1, int64_t(steps));
}

} // namespace

AutoFocusCameraPath buildPath(const RecordingMetadata& metadata, const ZoomSegment& segment,
                              double videoDuration) {
    if (!segment.isAutoMode())
        return {};
    const AutoFocusSettings settings = segment.autoFocusSettings();
    const double from = segment.startTime - pathLeadSeconds;
    double to = segment.endTime() + pathTailSeconds;
    // A NaN duration means the length is unknown and leaves the tail uncut.
    if (!std::isnan(videoDuration))
        to = std::min(to, videoDuration);
    const auto samples = canonicalSamples(metadata, from, to, true);
    if (samples.size() < 2)
        return {};

    const double cropHalf = 0.5 / settings.zoomLevel;
    const double safeHalf = std::max(0.02, cropHalf * settings.focusMargin);
    // The two branches meet at 4 for a follow speed of 0.2; 0.5 gives 7, and 1 or more gives 12.
    const double response = settings.followSpeed <= 0.2 ? 4 : 2 + 10 * std::min(settings.followSpeed, 1.0);
    const double minStep = 1.0 / std::max(metadata.samplesPerSecond, 1);

    const auto firstInside =
        std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s.isInsideCapture; });
    // Aims at the first sample inside the capture, even if it comes later, so the camera does not
    // begin at the centre and drift over.
    QPointF target = firstInside != samples.end() ? firstInside->point : frameCenter;
    QPointF camera = clampCenter(target, cropHalf);
    AutoFocusCameraPath path;
    size_t pathSize = 1;
    // Uses the same gap lengths as the loop below, so the reserved size is an upper bound; merged
    // samples can only make the path shorter.
    for (size_t k = 1; k < samples.size(); ++k)
        pathSize += size_t(subSteps(std::max(minStep, samples[k].time - samples[k - 1].time)));
    path.reserve(pathSize);
    path.push_back({samples[0].time, camera});
    QPointF previous = samples[0].point;
    double previousTime = samples[0].time;

    for (size_t k = 1; k < samples.size(); ++k) {
        const CanonicalCursorSample& sample = samples[k];
        // While the cursor is outside the capture, the last inside position stays the target.
        if (sample.isInsideCapture)
            target = sample.point;
        // Samples closer together than the recording's rate count as one full interval, so the
        // steps may run past the next sample's time; appendDeduplicated absorbs that.
        const double dt = std::max(minStep, sample.time - previousTime);
        const QPointF followed = clampedCursorPoint(previous, target, dt);
        const int64_t steps = subSteps(dt);
        const double motion = motionIntensity(previous, followed, dt);
        const double alpha = smoothingAlpha(dt / double(steps), response, motion);
        // Fast motion narrows the dead zone to as little as 55% of safeHalf, so the camera reacts
        // sooner; 0.015 is the floor.
        const double zone = std::max(0.015, safeHalf * (1 - 0.45 * motion));
        for (int64_t i = 1; i <= steps; ++i) {
            const double f = double(i) / double(steps);
            const QPointF cursor = previous + (followed - previous) * f;
            const QPointF wanted = clampCenter(
                {deadZoneAxis(camera.x(), cursor.x(), zone), deadZoneAxis(camera.y(), cursor.y(), zone)},
                cropHalf);
            camera = clampCenter(camera + (wanted - camera) * alpha, cropHalf);
            appendDeduplicated(path, {previousTime + dt * f, camera});
        }
        // Continues from the speed-limited point, not the raw sample, so the rest of a long jump
        // is caught up over the following gaps.
        previous = followed;
        previousTime = sample.time;
    }
    return path;
}

QPointF center(double time, std::span<const AutoFocusCameraSample> path) {
    if (path.empty())
        return frameCenter;
    // The negated test also sends a NaN time to the first centre.
    if (!(time > path.front().time))
        return path.front().center;
    if (time >= path.back().time)
        return path.back().center;
    size_t lo = 0, hi = path.size() - 1;
    // Halves the range while keeping path[lo].time <= time < path[hi].time; it ends with the two
    // neighbours.
    while (lo + 1 < hi) {
        const size_t mid = (lo + hi) / 2;
        if (path[mid].time <= time)
            lo = mid;
        else
            hi = mid;
    }
    const double span = std::max(path[hi].time - path[lo].time, 0.0001);
    const double p = unit((time - path[lo].time) / span);
    return path[lo].center + (path[hi].center - path[lo].center) * p;
}

VideoEditorCameraState cameraState(double time, const ZoomSegment& segment,
                                   std::span<const AutoFocusCameraSample> path, double transitionDuration) {
    const auto zoom = ZoomCalculator::interpolateZoom(segment, time, transitionDuration);
    // A level of 1 or less, or NaN, yields the default state before any path is consulted.
    if (!(zoom.level > 1))
        return {};
    const QPointF target = path.empty() ? segment.zoomCenter : center(time, path);
    return {zoom.level, ZoomCalculator::interpolateCenter(frameCenter, target, zoom.progress)};
}

VideoEditorCameraState resolvedCameraState(double time, std::span<const ZoomSegment> segments,
                                           const CameraPaths& autoFocusPaths, double transitionDuration) {
    const auto active = ZoomCalculator::activeSegment(time, segments);
    if (!active)
        return {};
    if (!active->isAutoMode()) {
        const auto zoom = ZoomCalculator::interpolateZoom(*active, time, transitionDuration);
        return {zoom.level, ZoomCalculator::interpolateCenter(frameCenter, zoom.center, zoom.progress)};
    }
    // An automatic segment with no stored path passes an empty one, which makes cameraState use
    // the segment's fixed centre.
    const auto found = autoFocusPaths.constFind(active->id);
    if (found == autoFocusPaths.constEnd())
        return cameraState(time, *active, {}, transitionDuration);
    return cameraState(time, *active, *found, transitionDuration);
}

AutoFocusCameraPath trimmedPath(std::span<const AutoFocusCameraSample> path, double trimStart,
                                double trimEnd) {
    if (path.empty() || !(trimStart < trimEnd))
        return {};
    AutoFocusCameraPath result;
    result.push_back({0, center(trimStart, path)});
    // Interior samples move to the new zero: with a trim of 3 to 8, one at 5 lands at 2. Both ends
    // are interpolated separately, so the strict comparisons leave them out.
    for (const AutoFocusCameraSample& sample : path)
        if (trimStart < sample.time && sample.time < trimEnd)
            appendDeduplicated(result, {sample.time - trimStart, sample.center});
    appendDeduplicated(result, {trimEnd - trimStart, center(trimEnd, path)});
    return result;
}

// The map counts from the trim start, so the path must have been through trimmedPath first. Fast
// spans push samples together, and those that end up under 0.1 ms apart merge.
AutoFocusCameraPath scaledPath(std::span<const AutoFocusCameraSample> path, const SpeedTimeMap& map) {
    AutoFocusCameraPath result;
    result.reserve(path.size());
    for (const AutoFocusCameraSample& sample : path)
        appendDeduplicated(result, {map.toScaled(sample.time), sample.center});
    return result;
}

AutoFocusAccuracyMetrics evaluatePathQuality(const RecordingMetadata& metadata, const ZoomSegment& segment,
                                             std::span<const AutoFocusCameraSample> path,
                                             double lockThreshold) {
    const auto samples = canonicalSamples(metadata, segment.startTime, segment.endTime(), false);
    if (samples.empty())
        return {};
    const double cropHalf = cropHalfOf(segment.zoomLevel);
    int locked = 0, visible = 0;
    double sum = 0;
    // Samples outside the capture count as well; with no path, the distance is measured from the
    // segment's fixed centre.
    for (const CanonicalCursorSample& sample : samples) {
        const QPointF camera = path.empty() ? segment.zoomCenter : center(sample.time, path);
        const QPointF d = sample.point - camera;
        const double distance = length(d);
        locked += distance <= lockThreshold ? 1 : 0;
        visible += std::fabs(d.x()) <= cropHalf && std::fabs(d.y()) <= cropHalf ? 1 : 0;
        sum += distance;
    }
    const double n = double(samples.size());
    return {int(samples.size()), locked / n, visible / n, sum / n};
}

} // namespace VideoEditorAutoFocusEngine
