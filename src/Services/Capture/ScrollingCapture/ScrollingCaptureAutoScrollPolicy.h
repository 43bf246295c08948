#pragma once

#include "ScrollingCaptureSessionModel.h"
#include "ScrollingCaptureStitcher.h"

#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

enum class ScrollingCaptureAutoScrollPhase {
    idle,
    emittingBoundedStep,
    waitingForSettle,
    requestingCommit,
    waitingForCommitResult,
    decidingNextAction,
};

enum class ScrollingCaptureAutoScrollStopReason { none, userToggle, finishRequested, cancelRequested };

enum class ScrollingCaptureAutoScrollStitchAction {
    continueScrolling,
    retrySmallerStep,
    retryCommit,
    stopFailed,
    stopReachedEnd,
};

// The decisions of automatic scrolling that need no state. Distances are points, times
// steady-clock seconds, geometry global y-up points.
namespace ScrollingCaptureAutoScrollPolicy {

inline constexpr double minStepPoints = 36;
inline constexpr double maxStepPoints = 240;
// One planned tick moves this far; the plan keeps the distance, the driver turns it into clicks.
inline constexpr double pointsPerTick = 8;

struct StepPlan {
    qint64 tickCount = 1;
    double postedDistancePoints = pointsPerTick;
    std::uint64_t tickIntervalNanoseconds = 16'000'000;
    std::uint64_t settleNanoseconds = 120'000'000;
    bool operator==(const StepPlan&) const = default;
};

double stepDistancePoints(double regionHeight);
qint64 tickCount(double stepDistancePoints);
StepPlan stepPlan(double regionHeight, bool isRetry);
int expectedSignedDeltaPixels(double postedDistancePoints, double observedDistancePoints, double scaleFactor);
bool shouldTakeSmallerFollowUpStep(int acceptedDeltaPixels, std::optional<int> expectedSignedDeltaPixels);
bool isCommitFrameEligible(double capturedAt, std::optional<double> lastSyntheticEventAt);
bool needsPointerRelocation(const QPointF& mouseLocation, const QRectF& selectedRect,
                            const std::vector<QRectF>& chromeFrames);
QPointF scrollTargetPoint(const QRectF& selectedRect);
bool canToggle(ScrollingCapturePhase phase, qint64 acceptedFrameCount, bool isAutoScrolling);

} // namespace ScrollingCaptureAutoScrollPolicy

struct ScrollingCaptureAutoScrollStep {
    QUuid id;
    qint64 generation = 0;
    ScrollingCaptureAutoScrollPolicy::StepPlan plan;
    bool isRetry = false;
    qint64 postedTickCount = 0;
    std::optional<double> lastSyntheticEventAt;
    qint64 postEventFrameCount = 0;
    bool commitRequested = false;
    // Commits of this step so far (a retry commits it again without scrolling).
    qint64 commitAttempts = 0;

    bool hasPostedEvents() const { return postedTickCount > 0; }
    bool operator==(const ScrollingCaptureAutoScrollStep&) const = default;
};
