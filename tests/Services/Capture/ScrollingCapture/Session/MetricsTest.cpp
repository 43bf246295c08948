/*
 * Feeds hand-picked refreshes, preview frames and finalizing times to a metrics recorder, then
 * checks its public counters or the string map that summaryContext builds from them. Times come in
 * as plain arguments, so the expected durations don't depend on a real clock. Totals build up on
 * one object from call to call, which makes the order of the record calls part of each
 * expectation, and a summary can be taken midway and again later.
 */
#include "Services/Capture/ScrollingCapture/ScrollingCaptureSessionMetrics.h"

#include <gtest/gtest.h>

namespace {
using K = ScrollingCaptureStitchOutcome::Kind;

// Leaves the other timings at zero and passes no alignment details, so a test varies just the
// reason, the outcome kind and the total that refreshAvgMs is built from.
void succeed(ScrollingCaptureSessionMetrics& m, const QString& reason, K kind, qint64 totalMs = 0) {
    m.recordRefreshSuccess(reason, 0, 0, 0, totalMs, ScrollingCaptureStitchOutcome::of(kind), std::nullopt,
                           {});
}

TEST(ScrollingCaptureSessionMetrics, EmptySessionSummaryHasFiftyKeysAndNeutralValues) {
    ScrollingCaptureSessionMetrics m(10);
    EXPECT_FALSE(m.hadActivity());
    const auto c = m.summaryContext(QStringLiteral("cancelled"), 12.345);
    EXPECT_EQ(c.size(), 50);
    EXPECT_EQ(c.value("reason"), "cancelled");
    // The constructor's 10 is the start time: 12.345 - 10 = 2.345, shown with two decimals.
    EXPECT_EQ(c.value("durationSeconds"), "2.35");
    EXPECT_EQ(c.value("refreshAvgMs"), "0");
    EXPECT_EQ(c.value("refreshReasons"), "none");
    EXPECT_EQ(c.value("matcherConfidenceAvg"), "0.00");
    EXPECT_EQ(c.value("scrollDistancePoints"), "0.0");
    EXPECT_EQ(c.value("livePreviewGapAvgMs"), "0");
}

TEST(ScrollingCaptureSessionMetrics, AveragesRoundHalvesAwayFromZeroAndReasonsSort) {
    ScrollingCaptureSessionMetrics m(0);
    succeed(m, "b", K::initialized, 2);
    succeed(m, "a", K::appended, 3);
    EXPECT_EQ(m.summaryContext("x", 0).value("refreshAvgMs"), "3"); // 2.5
    succeed(m, "b", K::appended, 2);
    // A failed refresh adds no time here but still counts in the divisor, which makes four
    // refreshes, and the average drops from 3 to 2.
    m.recordRefreshFailure("b", 0, 0, 0);
    EXPECT_EQ(m.summaryContext("x", 0).value("refreshAvgMs"), "2"); // 7 / 4 = 1.75
    ScrollingCaptureSessionMetrics n(0);
    succeed(n, "b", K::initialized, 2);
    succeed(n, "b", K::initialized, 3);
    succeed(n, "a", K::initialized, 2);
    const auto c = n.summaryContext("x", 0);
    EXPECT_EQ(c.value("refreshReasons"), "a=1,b=2");
    EXPECT_EQ(c.value("refreshAvgMs"), "2"); // 2.33
    EXPECT_TRUE(n.hadActivity());
}

TEST(ScrollingCaptureSessionMetrics, AlignmentFailureStreakSurvivesNoMovementAndEndsOnAppend) {
    ScrollingCaptureSessionMetrics m(0);
    for (int i = 0; i < 3; ++i)
        succeed(m, "r", K::ignoredAlignmentFailed);
    // No movement neither extends nor ends the streak: it stays at 3, and the next failure makes
    // it 4.
    succeed(m, "r", K::ignoredNoMovement);
    succeed(m, "r", K::ignoredAlignmentFailed);
    EXPECT_EQ(m.alignmentFailureStreakMax, 4);
    succeed(m, "r", K::appended);
    EXPECT_EQ(m.currentAlignmentFailureStreak, 0);
}

TEST(ScrollingCaptureSessionMetrics, LiveFrameGapsAndAlignmentDetails) {
    ScrollingCaptureSessionMetrics m(0);
    // The first frame has no earlier one to measure from, so it yields no gap.
    m.recordLivePreviewFramePublished(1.0, 1);
    EXPECT_EQ(m.summaryContext("x", 0).value("livePreviewGapAvgMs"), "0");
    m.recordLivePreviewFramePublished(1.03125, 2);
    m.recordLivePreviewFramePublished(1.1015625, 3);
    EXPECT_EQ(m.livePreviewGapMaxMs, 70);                                   // 70.3
    EXPECT_EQ(m.summaryContext("x", 0).value("livePreviewGapAvgMs"), "51"); // (31 + 70) / 2, half up
    ScrollingCaptureAlignmentDebugInfo info;
    info.path = ScrollingCaptureAlignmentPath::guidedVision;
    info.usedVisionEstimate = true;
    info.confidence = 0.755;
    info.appendDeltaY = 120;
    m.recordRefreshSuccess("r", 1, 2, 3, 6, ScrollingCaptureStitchOutcome::appended(120), info,
                           {ScrollingCaptureStitchSafety::Kind::tentative, {}});
    const auto c = m.summaryContext("x", 0);
    EXPECT_EQ(c.value("guidedVisionMatches"), "1");
    EXPECT_EQ(c.value("visionEstimates"), "1");
    EXPECT_EQ(c.value("tentativeStitches"), "1");
    EXPECT_EQ(c.value("appendDeltaMaxPx"), "120");
    EXPECT_EQ(c.value("matcherConfidenceAvg"), "0.76");
}

TEST(ScrollingCaptureSessionMetrics, FinalizingTimeIsRecordedOnce) {
    ScrollingCaptureSessionMetrics m(0);
    m.recordFinalizingCompleted(5); // nothing started
    m.finalizingStartCount = 1;
    m.finalizingStartedAt = 1.0;
    // 1/16 s is exact in binary, so this is a true half and must round up to 63.
    m.recordFinalizingCompleted(1.0625); // 62.5 ms
    // The first completion cleared the start time. Were it still set, this call would add another
    // 8000 ms.
    m.recordFinalizingCompleted(9);
    EXPECT_EQ(m.finalizingDurationTotalMs, 63);
    EXPECT_FALSE(m.finalizingStartedAt);
}
} // namespace
