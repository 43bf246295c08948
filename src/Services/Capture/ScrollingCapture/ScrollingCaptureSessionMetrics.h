/*
 * Declares the session's counters as one plain struct with public fields, together with the clock
 * and rounding helpers its figures rely on. Events with more than one effect go through a record
 * method, which keeps related totals, divisors and maxima in step; the other counters are open for
 * the owner to raise directly. The summary only reads the fields, so it can be built at any moment
 * without ending the session.
 */
#pragma once

#include "ScrollingCaptureStitcher.h"

#include <QMap>
#include <QString>
#include <optional>

// Seconds since boot on the steady clock: the time base of the session's counters and frames.
double scrollingCaptureUptime();

// What one scrolling-capture session did, written once as one log line when it ends.
struct ScrollingCaptureSessionMetrics {
    // Uptime seconds, not a calendar time; the session's duration is measured from here.
    double sessionStartedAt = 0;
    qint64 scrollEventCount = 0;
    double totalScrollDistancePoints = 0;
    qint64 livePreviewStartAttempts = 0;
    qint64 livePreviewStartFailures = 0;
    qint64 livePreviewFallbackActivations = 0;
    qint64 livePreviewFailureCount = 0;
    qint64 livePreviewFrameCount = 0;
    qint64 livePreviewPublishDurationTotalMs = 0;
    qint64 livePreviewGapTotalMs = 0;
    qint64 livePreviewGapMaxMs = 0;
    qint64 commitScheduleCount = 0;
    qint64 commitCoalescedCount = 0;
    qint64 streamCommitFrameCount = 0;
    qint64 stillFallbackCommitFrameCount = 0;
    qint64 duplicateCommitFrameCount = 0;
    qint64 commitFrameAgeTotalMs = 0;
    qint64 commitFrameAgeMaxMs = 0;
    // The record methods raise this with either a success or a failure, so it stays the sum of the
    // two.
    qint64 refreshAttemptCount = 0;
    qint64 refreshSuccessCount = 0;
    qint64 refreshFailureCount = 0;
    qint64 refreshCaptureDurationTotalMs = 0;
    qint64 refreshStitchDurationTotalMs = 0;
    qint64 refreshPreviewPublishDurationTotalMs = 0;
    qint64 refreshDurationTotalMs = 0;
    // Counts successes and failures alike under the reason given for the refresh.
    QMap<QString, qint64> refreshReasonCounts;
    qint64 initializedCount = 0;
    qint64 appendedCount = 0;
    qint64 ignoredNoMovementCount = 0;
    qint64 likelyBoundaryNoMovementCount = 0;
    qint64 ignoredAlignmentFailedCount = 0;
    qint64 reachedHeightLimitCount = 0;
    // The longest run seen, while `currentAlignmentFailureStreak` holds the run in progress.
    qint64 alignmentFailureStreakMax = 0;
    qint64 fastGuidedMatchCount = 0;
    qint64 guidedVisionMatchCount = 0;
    qint64 recoveryVisionMatchCount = 0;
    qint64 visionEstimateCount = 0;
    qint64 unsafeStitchCount = 0;
    qint64 tentativeStitchCount = 0;
    double matcherConfidenceTotal = 0;
    // Separate from the success count because a refresh may bring no alignment details.
    qint64 matcherConfidenceCount = 0;
    qint64 appendedDeltaTotalPixels = 0;
    qint64 appendedDeltaMaxPixels = 0;
    qint64 finalizingStartCount = 0;
    qint64 finalizingDurationTotalMs = 0;
    qint64 finalizingBlockedInputCount = 0;
    qint64 preStartEscapeCancelCount = 0;
    qint64 autoScrollTickCount = 0;
    qint64 autoScrollSettledCommitCount = 0;
    qint64 autoScrollRejectedStaleFrameCount = 0;
    // Working state for the next gap, not reported itself; empty until the first frame is
    // published.
    std::optional<double> lastLivePreviewFrameAt;
    qint64 currentAlignmentFailureStreak = 0;
    // Set while a finalizing is being timed. It must be filled in before
    // `recordFinalizingCompleted`, which otherwise records nothing.
    std::optional<double> finalizingStartedAt;

    // The default is evaluated at each construction, so the session starts when the object is
    // made. A caller passing its own time must use the same time base for later calls.
    explicit ScrollingCaptureSessionMetrics(double now = scrollingCaptureUptime()) : sessionStartedAt(now) {}

    void recordScrollEvent(double deltaY) {
        ++scrollEventCount;
        // The value is added as passed, sign included.
        totalScrollDistancePoints += deltaY;
    }
    void recordLivePreviewFramePublished(double at, qint64 publishDurationMs);
    void recordCommitFrameSelected(bool fromStream, std::optional<qint64> frameAgeMs, bool isDuplicate);
    void recordRefreshSuccess(const QString& reason, qint64 captureDurationMs, qint64 stitchDurationMs,
                              qint64 previewPublishDurationMs, qint64 totalDurationMs,
                              const ScrollingCaptureStitchOutcome& outcome,
                              const std::optional<ScrollingCaptureAlignmentDebugInfo>& alignmentDebug,
                              const ScrollingCaptureStitchSafety& safety);
    void recordRefreshFailure(const QString& reason, qint64 captureDurationMs, qint64 stitchDurationMs,
                              qint64 totalDurationMs);
    void recordFinalizingCompleted(double at);
    bool hadActivity() const;
    // The 50 entries of the session's log line.
    QMap<QString, QString> summaryContext(const QString& reason, double now = scrollingCaptureUptime()) const;
};

// Rounds to the nearest integer, halves away from zero.
qint64 scrollingCaptureRound(double value);
