/*
 * Collects the counts and durations of one capture session and turns them into a map of strings
 * for logging. The record methods add to running totals and maxima while the session runs, and
 * averages are worked out only when the summary is built. Each average therefore depends on its
 * total and its divisor being raised under matching conditions. Times passed in are seconds and
 * are turned into whole milliseconds here, so they must come from the same clock as the session
 * start.
 */
#include "ScrollingCaptureSessionMetrics.h"

#include <QStringList>
#include <chrono>
#include <cmath>

// The steady clock does not jump when the wall clock is set, so differences between two readings
// are usable as durations.
double scrollingCaptureUptime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

qint64 scrollingCaptureRound(double value) {
    return qint64(std::round(value));
}

namespace {

QString average(double total, qint64 count) {
    // Guards the division: a session that never reached this event reports "0" instead of a
    // not-a-number text.
    if (count < 1)
        return QStringLiteral("0");
    return QString::number(scrollingCaptureRound(total / double(count)));
}

} // namespace

void ScrollingCaptureSessionMetrics::recordLivePreviewFramePublished(double at, qint64 publishDurationMs) {
    ++livePreviewFrameCount;
    livePreviewPublishDurationTotalMs += publishDurationMs;
    // The first frame has no predecessor and adds no gap, so n frames give n - 1 gaps. Frames at
    // 10.00 and 10.05 seconds add one gap of 50 ms.
    if (lastLivePreviewFrameAt) {
        const qint64 gap = scrollingCaptureRound((at - *lastLivePreviewFrameAt) * 1000);
        livePreviewGapTotalMs += gap;
        livePreviewGapMaxMs = std::max(livePreviewGapMaxMs, gap);
    }
    lastLivePreviewFrameAt = at;
}

void ScrollingCaptureSessionMetrics::recordCommitFrameSelected(bool fromStream,
                                                               std::optional<qint64> frameAgeMs,
                                                               bool isDuplicate) {
    // A still frame has neither an age nor a duplicate mark here, so it returns before the stream
    // totals and cannot distort their averages.
    if (!fromStream) {
        ++stillFallbackCommitFrameCount;
        return;
    }
    ++streamCommitFrameCount;
    if (isDuplicate)
        ++duplicateCommitFrameCount;
    // An unknown age counts as 0 but the frame still counts in the divisor, which pulls the
    // average age down.
    const qint64 age = frameAgeMs.value_or(0);
    commitFrameAgeTotalMs += age;
    commitFrameAgeMaxMs = std::max(commitFrameAgeMaxMs, age);
}

// Success means that the refresh ran to an outcome, not that the image grew: ignored frames and
// failed alignments are counted here too. The outcome, the safety and the alignment are tallied
// independently, so one call can raise several counters.
void ScrollingCaptureSessionMetrics::recordRefreshSuccess(
    const QString& reason, qint64 captureMs, qint64 stitchMs, qint64 publishMs, qint64 totalMs,
    const ScrollingCaptureStitchOutcome& outcome,
    const std::optional<ScrollingCaptureAlignmentDebugInfo>& alignment,
    const ScrollingCaptureStitchSafety& safety) {
    ++refreshAttemptCount;
    ++refreshSuccessCount;
    ++refreshReasonCounts[reason];
    refreshCaptureDurationTotalMs += captureMs;
    refreshStitchDurationTotalMs += stitchMs;
    refreshPreviewPublishDurationTotalMs += publishMs;
    refreshDurationTotalMs += totalMs;
    using K = ScrollingCaptureStitchOutcome::Kind;
    switch (outcome.kind) {
    case K::appended:
        ++appendedCount;
        // A stitched frame ends the run of alignment failures. The maximum was already updated
        // while the run grew, so nothing is lost by clearing it.
        currentAlignmentFailureStreak = 0;
        // An append may come without a delta; it still counts in the divisor of the average append
        // delta.
        if (alignment && alignment->appendDeltaY) {
            appendedDeltaTotalPixels += *alignment->appendDeltaY;
            appendedDeltaMaxPixels = std::max<qint64>(appendedDeltaMaxPixels, *alignment->appendDeltaY);
        }
        break;
    case K::initialized:
        ++initializedCount;
        currentAlignmentFailureStreak = 0;
        break;
    case K::ignoredNoMovement:
        // The failure streak is left as it is: a frame without movement neither extends nor ends
        // it. Failure, no movement, failure gives a streak of 2.
        ++ignoredNoMovementCount;
        break;
    case K::ignoredAlignmentFailed:
        ++ignoredAlignmentFailedCount;
        ++currentAlignmentFailureStreak;
        alignmentFailureStreakMax = std::max(alignmentFailureStreakMax, currentAlignmentFailureStreak);
        break;
    case K::reachedHeightLimit:
        ++reachedHeightLimitCount;
        currentAlignmentFailureStreak = 0;
        break;
    }
    // Only the two doubtful kinds are counted; any other kind adds nothing.
    if (safety.kind == ScrollingCaptureStitchSafety::Kind::tentative)
        ++tentativeStitchCount;
    else if (safety.kind == ScrollingCaptureStitchSafety::Kind::unsafe)
        ++unsafeStitchCount;
    if (alignment) {
        using P = ScrollingCaptureAlignmentPath;
        // This looks at the matcher's path and not at the outcome, so it is a separate count and
        // not a subset taken from the no-movement case above.
        if (alignment->path == P::duplicateBoundary)
            ++likelyBoundaryNoMovementCount;
        // Tested apart from the path, because an estimate can be used whichever path produced the
        // match.
        if (alignment->usedVisionEstimate)
            ++visionEstimateCount;
        if (alignment->path == P::fastGuided)
            ++fastGuidedMatchCount;
        else if (alignment->path == P::guidedVision)
            ++guidedVisionMatchCount;
        else if (alignment->path == P::recoveryVision)
            ++recoveryVisionMatchCount;
        // Total and count grow together, so the average covers just the refreshes that brought
        // alignment details.
        matcherConfidenceTotal += alignment->confidence;
        ++matcherConfidenceCount;
    }
}

// A failure has no publish time and no stitch outcome. It therefore leaves the publish total and
// the alignment failure streak untouched, while its other durations enter the averages per
// attempt.
void ScrollingCaptureSessionMetrics::recordRefreshFailure(const QString& reason, qint64 captureMs,
                                                          qint64 stitchMs, qint64 totalMs) {
    ++refreshAttemptCount;
    ++refreshFailureCount;
    ++refreshReasonCounts[reason];
    refreshCaptureDurationTotalMs += captureMs;
    refreshStitchDurationTotalMs += stitchMs;
    refreshDurationTotalMs += totalMs;
}

void ScrollingCaptureSessionMetrics::recordFinalizingCompleted(double at) {
    // A completion without a recorded start is ignored. Clearing the start below makes a second
    // completion a no-op, so one finalizing is not added twice.
    if (!finalizingStartedAt)
        return;
    finalizingDurationTotalMs += scrollingCaptureRound((at - *finalizingStartedAt) * 1000);
    finalizingStartedAt.reset();
}

// Tells whether the session did anything worth reporting. It checks a chosen set of counters; a
// new kind of activity that raises none of them must be added here to be noticed.
bool ScrollingCaptureSessionMetrics::hadActivity() const {
    return scrollEventCount > 0 || livePreviewStartAttempts > 0 || livePreviewFrameCount > 0 ||
           refreshAttemptCount > 0 || finalizingStartCount > 0 || preStartEscapeCancelCount > 0;
}

QMap<QString, QString> ScrollingCaptureSessionMetrics::summaryContext(const QString& reason,
                                                                      double now) const {
    const auto n = [](qint64 v) { return QString::number(v); };
    QString reasons = QStringLiteral("none");
    if (!refreshReasonCounts.isEmpty()) {
        QStringList parts;
        // The map iterates in key order, so equal counts give the same text whatever order they
        // were recorded in, such as "a=2,b=1".
        for (auto it = refreshReasonCounts.begin(); it != refreshReasonCounts.end(); ++it)
            parts << it.key() + u'=' + n(it.value());
        reasons = parts.join(u',');
    }
    QMap<QString, QString> c;
    c[QStringLiteral("reason")] = reason;
    // A `now` earlier than the session start gives 0.00 instead of a negative duration.
    c[QStringLiteral("durationSeconds")] = QString::number(std::max(0.0, now - sessionStartedAt), 'f', 2);
    c[QStringLiteral("scrollEvents")] = n(scrollEventCount);
    c[QStringLiteral("scrollDistancePoints")] = QString::number(totalScrollDistancePoints, 'f', 1);
    c[QStringLiteral("refreshAttempts")] = n(refreshAttemptCount);
    c[QStringLiteral("refreshSuccesses")] = n(refreshSuccessCount);
    c[QStringLiteral("refreshFailures")] = n(refreshFailureCount);
    // Capture, stitch and total time are divided by attempts because failures add to those totals
    // as well.
    c[QStringLiteral("refreshAvgMs")] = average(double(refreshDurationTotalMs), refreshAttemptCount);
    c[QStringLiteral("captureAvgMs")] = average(double(refreshCaptureDurationTotalMs), refreshAttemptCount);
    c[QStringLiteral("stitchAvgMs")] = average(double(refreshStitchDurationTotalMs), refreshAttemptCount);
    // Divided by successes, since a failed refresh adds no publish time.
    c[QStringLiteral("previewPublishAvgMs")] =
        average(double(refreshPreviewPublishDurationTotalMs), refreshSuccessCount);
    c[QStringLiteral("refreshReasons")] = reasons;
    c[QStringLiteral("initialized")] = n(initializedCount);
    c[QStringLiteral("appended")] = n(appendedCount);
    c[QStringLiteral("ignoredNoMovement")] = n(ignoredNoMovementCount);
    c[QStringLiteral("likelyBoundaryNoMovement")] = n(likelyBoundaryNoMovementCount);
    c[QStringLiteral("ignoredAlignmentFailed")] = n(ignoredAlignmentFailedCount);
    c[QStringLiteral("alignmentFailureStreakMax")] = n(alignmentFailureStreakMax);
    c[QStringLiteral("heightLimitHits")] = n(reachedHeightLimitCount);
    c[QStringLiteral("fastGuidedMatches")] = n(fastGuidedMatchCount);
    c[QStringLiteral("guidedVisionMatches")] = n(guidedVisionMatchCount);
    c[QStringLiteral("recoveryVisionMatches")] = n(recoveryVisionMatchCount);
    c[QStringLiteral("visionEstimates")] = n(visionEstimateCount);
    // Kept to two decimals by hand, because the shared average rounds to whole numbers and would
    // drop the fraction.
    c[QStringLiteral("matcherConfidenceAvg")] =
        matcherConfidenceCount < 1
            ? QStringLiteral("0.00")
            : QString::number(matcherConfidenceTotal / double(matcherConfidenceCount), 'f', 2);
    c[QStringLiteral("appendDeltaAvgPx")] = average(double(appendedDeltaTotalPixels), appendedCount);
    c[QStringLiteral("appendDeltaMaxPx")] = n(appendedDeltaMaxPixels);
    c[QStringLiteral("livePreviewStarts")] = n(livePreviewStartAttempts);
    c[QStringLiteral("livePreviewStartFailures")] = n(livePreviewStartFailures);
    c[QStringLiteral("livePreviewFallbacks")] = n(livePreviewFallbackActivations);
    c[QStringLiteral("livePreviewFailures")] = n(livePreviewFailureCount);
    c[QStringLiteral("livePreviewFrames")] = n(livePreviewFrameCount);
    c[QStringLiteral("commitSchedules")] = n(commitScheduleCount);
    c[QStringLiteral("commitCoalesced")] = n(commitCoalescedCount);
    c[QStringLiteral("streamCommitFrames")] = n(streamCommitFrameCount);
    c[QStringLiteral("stillFallbackCommitFrames")] = n(stillFallbackCommitFrameCount);
    c[QStringLiteral("duplicateCommitFrames")] = n(duplicateCommitFrameCount);
    // Stream frames only: still frames never add an age.
    c[QStringLiteral("commitFrameAgeAvgMs")] = average(double(commitFrameAgeTotalMs), streamCommitFrameCount);
    c[QStringLiteral("commitFrameAgeMaxMs")] = n(commitFrameAgeMaxMs);
    c[QStringLiteral("livePreviewPublishAvgMs")] =
        average(double(livePreviewPublishDurationTotalMs), livePreviewFrameCount);
    // One gap fewer than frames. With no frames the divisor is held at 0 instead of -1, and the
    // average reads "0".
    c[QStringLiteral("livePreviewGapAvgMs")] =
        average(double(livePreviewGapTotalMs), std::max<qint64>(livePreviewFrameCount - 1, 0));
    c[QStringLiteral("livePreviewGapMaxMs")] = n(livePreviewGapMaxMs);
    c[QStringLiteral("tentativeStitches")] = n(tentativeStitchCount);
    c[QStringLiteral("unsafeStitches")] = n(unsafeStitchCount);
    c[QStringLiteral("finalizingStarts")] = n(finalizingStartCount);
    // Divided by starts, so a finalizing that began but did not complete lowers this average.
    c[QStringLiteral("finalizingAvgMs")] = average(double(finalizingDurationTotalMs), finalizingStartCount);
    c[QStringLiteral("finalizingBlockedInput")] = n(finalizingBlockedInputCount);
    c[QStringLiteral("preStartEscapeCancels")] = n(preStartEscapeCancelCount);
    c[QStringLiteral("autoScrollTicks")] = n(autoScrollTickCount);
    c[QStringLiteral("autoScrollSettledCommits")] = n(autoScrollSettledCommitCount);
    c[QStringLiteral("autoScrollRejectedStaleFrames")] = n(autoScrollRejectedStaleFrameCount);
    return c;
}
