/*
 * Works out how far a step scrolls, what shift that should give in pixels, and whether a frame,
 * pointer position or toggle is acceptable. The functions keep no state; stepPlan chains the
 * distance and the tick count.
 */
#include "ScrollingCaptureAutoScrollPolicy.h"

#include <algorithm>
#include <cmath>

namespace ScrollingCaptureAutoScrollPolicy {

double stepDistancePoints(double regionHeight) {
    const double h = std::max(regionHeight, 1.0);
    const double proportional = std::max(0.26 * h, 1.0);
    const double clamped = std::min(std::max(0.24 * h, minStepPoints), maxStepPoints);
    // The 26 % bound wins in short regions, so the minimum step can't exceed it: a height of 100
    // gives 26, not 36, while 600 gives 144.
    return std::min(proportional, clamped);
}

qint64 tickCount(double distance) {
    const auto n = qint64(std::floor(distance / pointsPerTick));
    return n >= 2 ? n : 1;
}

StepPlan stepPlan(double regionHeight, bool isRetry) {
    double d = stepDistancePoints(regionHeight);
    if (isRetry)
        d = std::max(0.55 * d, 1.0);
    StepPlan plan;
    plan.tickCount = tickCount(d);
    // The distance is recomputed from whole ticks: 150 points make 18 ticks and so 144 points.
    plan.postedDistancePoints = double(plan.tickCount) * pointsPerTick;
    plan.settleNanoseconds = isRetry ? 180'000'000 : 120'000'000;
    return plan;
}

int expectedSignedDeltaPixels(double posted, double observed, double scaleFactor) {
    const double s = scaleFactor <= 1 ? 1 : scaleFactor;
    // std::round rounds halves away from zero.
    const auto seen = int(std::round(s * observed));
    // An observed movement of up to two pixels counts as none, and the posted distance stands in,
    // negated.
    if (std::abs(seen) > 2)
        return seen;
    return -int(std::round(std::abs(posted) * s));
}

bool shouldTakeSmallerFollowUpStep(int accepted, std::optional<int> expected) {
    if (!expected)
        return false;
    const int e = std::abs(*expected);
    if (e < 25)
        return false;
    // For an expected 100 an accepted 49 is too short and 50 is enough; from 25 to 35 the limit is
    // 18.
    if (e > 35)
        return accepted < e / 2;
    return accepted < 18;
}

bool isCommitFrameEligible(double capturedAt, std::optional<double> lastSyntheticEventAt) {
    // A frame taken at the very time of the last event is refused, as it may not show that event
    // yet.
    return !lastSyntheticEventAt || capturedAt > *lastSyntheticEventAt;
}

bool needsPointerRelocation(const QPointF& mouse, const QRectF& rect,
                            const std::vector<QRectF>& chromeFrames) {
    const QRectF inner = rect.normalized().adjusted(2, 2, -2, -2);
    if (!inner.contains(mouse))
        return true;
    return std::ranges::any_of(chromeFrames, [&](const QRectF& f) { return f.contains(mouse); });
}

QPointF scrollTargetPoint(const QRectF& selectedRect) {
    const QRectF r = selectedRect.normalized();
    // y-up: the rectangle's y is its bottom edge, so this lies 40 % of the height below the top.
    return {r.center().x(), r.y() + 0.6 * r.height()};
}

bool canToggle(ScrollingCapturePhase phase, qint64 acceptedFrameCount, bool isAutoScrolling) {
    return phase == ScrollingCapturePhase::capturing && (isAutoScrolling || acceptedFrameCount > 0);
}

} // namespace ScrollingCaptureAutoScrollPolicy
