#pragma once

#include "ScrollingCaptureStitcher.h"

#include <QMap>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

// The counters of one session, written once to the log when it ends. Times are seconds of the
// steady clock (system uptime).
struct ScrollingCaptureSessionMetrics {
    using Count = std::int64_t;
    double sessionStartedAt = 0;
    Count scrollEventCount = 0;
    double totalScrollDistancePoints = 0;
    Count livePreviewStartAttempts = 0;
    Count livePreviewStartFailures = 0;
    Count livePreviewFallbackActivations = 0;
    Count livePreviewFailureCount = 0;
    Count livePreviewFrameCount = 0;
    Count livePreviewPublishDurationTotalMs = 0;
    Count livePreviewGapTotalMs = 0;
    Count livePreviewGapMaxMs = 0;
    Count commitScheduleCount = 0;
    Count commitCoalescedCount = 0;
    Count streamCommitFrameCount = 0;
    Count stillFallbackCommitFrameCount = 0;
    Count duplicateCommitFrameCount = 0;
    Count commitFrameAgeTotalMs = 0;
    Count commitFrameAgeMaxMs = 0;
    Count refreshAttemptCount = 0;
    Count refreshSuccessCount = 0;
    Count refreshFailureCount = 0;
    Count refreshCaptureDurationTotalMs = 0;
    Count refreshStitchDurationTotalMs = 0;
    Count refreshPreviewPublishDurationTotalMs = 0;
    Count refreshDurationTotalMs = 0;
    std::map<QString, Count> refreshReasonCounts;
    Count initializedCount = 0;
    Count appendedCount = 0;
    Count ignoredNoMovementCount = 0;
    Count likelyBoundaryNoMovementCount = 0;
    Count ignoredAlignmentFailedCount = 0;
    Count reachedHeightLimitCount = 0;
    Count alignmentFailureStreakMax = 0;
    Count fastGuidedMatchCount = 0;
    Count guidedVisionMatchCount = 0;
    Count recoveryVisionMatchCount = 0;
    Count visionEstimateCount = 0;
    Count unsafeStitchCount = 0;
    Count tentativeStitchCount = 0;
    double matcherConfidenceTotal = 0;
    Count matcherConfidenceCount = 0;
    Count appendedDeltaTotalPixels = 0;
    Count appendedDeltaMaxPixels = 0;
    Count finalizingStartCount = 0;
    Count finalizingDurationTotalMs = 0;
    Count finalizingBlockedInputCount = 0;
    Count preStartEscapeCancelCount = 0;
    Count autoScrollTickCount = 0;
    Count autoScrollSettledCommitCount = 0;
    Count autoScrollRejectedStaleFrameCount = 0;
    std::optional<double> lastLivePreviewFrameAt;
    Count currentAlignmentFailureStreak = 0;
    std::optional<double> finalizingStartedAt;

    explicit ScrollingCaptureSessionMetrics(double now) : sessionStartedAt(now) {}

    void recordScrollEvent(double deltaY) {
        ++scrollEventCount;
        totalScrollDistancePoints += deltaY;
    }
    void recordLivePreviewFramePublished(double at, Count publishDurationMs);
    void recordRefreshSuccess(const QString& reason, Count captureMs, Count stitchMs, Count publishMs,
                              Count totalMs, const ScrollingCaptureStitchOutcome& outcome,
                              const std::optional<ScrollingCaptureAlignmentDebugInfo>& alignment,
                              const ScrollingCaptureStitchSafety& safety);
    void recordRefreshFailure(const QString& reason, Count captureMs, Count stitchMs, Count totalMs);
    void recordFinalizingCompleted(double at);
    bool hadActivity() const;
    QMap<QString, QString> summaryContext(const QString& reason, double now) const;
};
