#include "Services/Capture/ScrollingCapture/ScrollingCaptureStitcher.h"

#include <gtest/gtest.h>

#include <QPainter>

using Kind = ScrollingCaptureStitchOutcome::Kind;
using Path = ScrollingCaptureAlignmentPath;

namespace {

// A page of rows of random colour blocks, `blockRows` high: every shift is told apart.
QImage blockPage(int width, int height, std::uint32_t seed, int blockRows = 4) {
    QImage page(width, height, QImage::Format_RGB32);
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; y += blockRows) {
        for (int x = 0; x < width; x += 6) {
            state = state * 1664525u + 1013904223u;
            const QRgb colour = qRgb(int(state >> 24), int((state >> 16) & 0xff), int((state >> 8) & 0xff));
            for (int dy = 0; dy < blockRows && y + dy < height; ++dy)
                for (int dx = 0; dx < 6 && x + dx < width; ++dx)
                    page.setPixel(x + dx, y + dy, colour);
        }
    }
    return page;
}

// Stripes repeating every 40 rows: alike at a shift of 40, 80…
QImage stripes(int width, int height) {
    const QImage period = blockPage(width, 40, 77);
    QImage page(width, height, QImage::Format_RGB32);
    QPainter p(&page);
    for (int y = 0; y < height; y += 40)
        p.drawImage(0, y, period);
    return page;
}

constexpr int kWidth = 320;
constexpr int kHeight = 300;

struct Fixture {
    QImage page = blockPage(kWidth, 3000, 1);
    QImage at(int offset) const { return page.copy(0, offset, kWidth, kHeight); }
};

} // namespace

TEST(ScrollingCaptureStitcherDecision, AppendsAndStartsAfresh) {
    Fixture f;
    ScrollingCaptureStitcher stitcher(100);
    // The first append on a fresh stitcher starts it.
    const auto first = stitcher.append(f.at(0), {.maxOutputHeight = 32768});
    ASSERT_TRUE(first && first->alignmentDebug);
    EXPECT_EQ(first->outcome.kind, Kind::initialized);
    EXPECT_EQ(first->alignmentDebug->path, Path::initialFrame);
    EXPECT_EQ(first->acceptedFrameCount, 1);

    // A: the content moved by 60.
    const auto a = stitcher.append(
        f.at(60), {.maxOutputHeight = 32768, .expectedSignedDelta = 60, .renderMergedImage = true});
    ASSERT_TRUE(a && a->alignmentDebug);
    EXPECT_EQ(a->outcome, ScrollingCaptureStitchOutcome::appended(60));
    EXPECT_EQ(a->alignmentDebug->path, Path::fastGuided);
    EXPECT_EQ(a->alignmentDebug->appendDeltaY, 60);
    EXPECT_EQ(a->acceptedFrameCount, 2);
    EXPECT_EQ(a->mergeDirection, ScrollingCaptureMergeDirection::appendFromBottom);
    EXPECT_EQ(a->safety, ScrollingCaptureStitchSafety{});
    ASSERT_TRUE(a->mergedImage);
    EXPECT_EQ(a->mergedImage->height(), kHeight + 60);

    // D1: the same frame again.
    const auto d1 = stitcher.append(f.at(60), {.maxOutputHeight = 32768});
    ASSERT_TRUE(d1 && d1->alignmentDebug);
    EXPECT_EQ(d1->outcome.kind, Kind::ignoredNoMovement);
    EXPECT_TRUE(d1->likelyReachedBoundary);
    EXPECT_EQ(d1->alignmentDebug->path, Path::duplicateBoundary);
    EXPECT_EQ(d1->alignmentDebug->confidence, 1.0);
    EXPECT_EQ(d1->matchFailureCount, 0);

    // F1: another page altogether.
    const auto f1 = stitcher.append(blockPage(kWidth, kHeight, 99), {.maxOutputHeight = 32768});
    ASSERT_TRUE(f1 && f1->alignmentDebug);
    EXPECT_EQ(f1->outcome.kind, Kind::ignoredAlignmentFailed);
    EXPECT_EQ(f1->alignmentDebug->path, Path::alignmentFailed);
    EXPECT_EQ(f1->alignmentDebug->confidence, 0);
    EXPECT_EQ(f1->safety, (ScrollingCaptureStitchSafety{ScrollingCaptureStitchSafety::Kind::unsafe,
                                                        QStringLiteral("alignment-failed")}));
    EXPECT_EQ(f1->matchFailureCount, 1);

    // A frame of another size: a failure without a debug record.
    const auto resized = stitcher.append(f.page.copy(0, 60, kWidth, kHeight + 1), {.maxOutputHeight = 32768});
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->outcome.kind, Kind::ignoredAlignmentFailed);
    EXPECT_FALSE(resized->alignmentDebug);
    EXPECT_EQ(resized->matchFailureCount, 2);

    // An image that cannot be read: no update, nothing changes.
    EXPECT_FALSE(stitcher.append(QImage(), {.maxOutputHeight = 32768}));
    EXPECT_EQ(stitcher.acceptedFrameCount(), 2);

    // F2: a firm step of 200 that the 40-row movement contradicts.
    const auto f2 = stitcher.append(
        f.at(100), {.maxOutputHeight = 32768, .expectedSignedDelta = 200, .expectedDeltaIsHint = false});
    ASSERT_TRUE(f2 && f2->alignmentDebug);
    EXPECT_EQ(f2->outcome.kind, Kind::ignoredAlignmentFailed);
    EXPECT_EQ(f2->alignmentDebug->path, Path::alignmentFailed);
    EXPECT_EQ(f2->alignmentDebug->appendDeltaY, 40);
    EXPECT_EQ(f2->matchFailureCount, 3);
}

TEST(ScrollingCaptureStitcherDecision, HeightLimit) {
    Fixture f;
    ScrollingCaptureStitcher stitcher(100);
    ASSERT_TRUE(stitcher.start(f.at(0)));
    ASSERT_EQ(stitcher.append(f.at(50), {.maxOutputHeight = 32768, .expectedSignedDelta = 50})->outcome.kind,
              Kind::appended);

    // H1: 8 rows of room for a step of 20; they join the rows already stitched.
    stitcher.setOutputHeightForTesting(32760);
    const auto h1 = stitcher.append(f.at(70), {.maxOutputHeight = 32768, .expectedSignedDelta = 20});
    ASSERT_TRUE(h1 && h1->alignmentDebug);
    EXPECT_EQ(h1->outcome.kind, Kind::reachedHeightLimit);
    EXPECT_EQ(h1->alignmentDebug->path, Path::heightLimit);
    EXPECT_EQ(h1->alignmentDebug->appendDeltaY, 8);
    EXPECT_EQ(h1->outputHeight, 32768);
    ASSERT_TRUE(stitcher.lastMatch());
    EXPECT_EQ(stitcher.lastMatch()->deltaY, 8);

    // The same cut on a real tall image: the 8 rows join the rows already stitched.
    ScrollingCaptureStitcher small(100);
    const int stitched = kHeight + 50 + 8;
    ASSERT_TRUE(small.start(f.at(0)));
    ASSERT_EQ(small.append(f.at(50), {.maxOutputHeight = stitched, .expectedSignedDelta = 50})->outcome.kind,
              Kind::appended);
    ASSERT_EQ(small.append(f.at(70), {.maxOutputHeight = stitched, .expectedSignedDelta = 20})->outcome.kind,
              Kind::reachedHeightLimit);
    const auto merged = small.mergedImage();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->convertToFormat(QImage::Format_RGB32), f.page.copy(0, 0, kWidth, stitched));

    // H0: no room left; nothing changes.
    const auto h0 = stitcher.append(f.at(90), {.maxOutputHeight = 32768, .expectedSignedDelta = 20});
    ASSERT_TRUE(h0 && h0->alignmentDebug);
    EXPECT_EQ(h0->outcome.kind, Kind::reachedHeightLimit);
    EXPECT_EQ(h0->alignmentDebug->appendDeltaY, std::nullopt);
    EXPECT_EQ(h0->acceptedFrameCount, 3);
}

TEST(ScrollingCaptureStitcherDecision, DuplicateOfRepeatingRows) {
    // D2: a frame that matches itself 40 rows on (the stripes) and equally well unshifted.
    ScrollingCaptureStitcher stitcher(100);
    const QImage page = stripes(kWidth, kHeight);
    ASSERT_TRUE(stitcher.start(page));
    const auto d2 = stitcher.append(page, {.maxOutputHeight = 32768, .expectedSignedDelta = 40});
    ASSERT_TRUE(d2 && d2->alignmentDebug);
    EXPECT_EQ(d2->outcome.kind, Kind::ignoredNoMovement);
    EXPECT_EQ(d2->alignmentDebug->path, Path::duplicateBoundary);
    EXPECT_TRUE(d2->alignmentDebug->pixelScore) << "the match's scores";
}

// Seeing the last frame's screen again proves the page stood still only where a step would have
// shown another screen: a blank view, or one that repeats every 40 rows, looks the same after a
// step, and is no end of the page.
TEST(ScrollingCaptureStitcherDecision, TheSameScreenIsTheEndOnlyWhereAStepWouldShow) {
    QImage blank(kWidth, kHeight, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QImage oneLine = blank;
    QPainter(&oneLine).fillRect(20, 140, 200, 9, QColor(30, 30, 30));
    struct Case {
        const char* name;
        QImage frame;
        bool standstill;
    };
    for (const Case& c : {Case{"rows told apart", blockPage(kWidth, kHeight, 5), true},
                          Case{"one line in a blank view", oneLine, true},
                          Case{"rows that repeat every 40", stripes(kWidth, kHeight), false},
                          Case{"a blank view", blank, false}}) {
        SCOPED_TRACE(c.name);
        for (const std::optional<int> expected : {std::optional<int>(), std::optional<int>(40)}) {
            ScrollingCaptureStitcher stitcher(100);
            ASSERT_TRUE(stitcher.start(c.frame));
            const auto update =
                stitcher.append(c.frame, {.maxOutputHeight = 32768, .expectedSignedDelta = expected});
            ASSERT_TRUE(update);
            EXPECT_EQ(update->outcome.kind, Kind::ignoredNoMovement);
            EXPECT_EQ(update->likelyReachedBoundary, c.standstill);
            EXPECT_EQ(stitcher.outputHeight(), kHeight);
        }
    }
}

TEST(ScrollingCaptureStitcherDecision, MovingBackOverStitchedRowsAppendsNothing) {
    // The caller saw the page move back up: its rows are in the image already, whatever matches.
    Fixture f;
    ScrollingCaptureStitcher stitcher(100);
    ASSERT_TRUE(stitcher.start(f.at(0)));
    ASSERT_EQ(stitcher.append(f.at(60), {.maxOutputHeight = 32768, .expectedSignedDelta = 60})->outcome,
              ScrollingCaptureStitchOutcome::appended(60));
    const std::int64_t height = stitcher.outputHeight();
    for (bool hint : {true, false}) {
        const auto back = stitcher.append(
            f.at(30), {.maxOutputHeight = 32768, .expectedSignedDelta = -30, .expectedDeltaIsHint = hint});
        ASSERT_TRUE(back && back->alignmentDebug);
        EXPECT_EQ(back->outcome.kind, Kind::ignoredNoMovement);
        EXPECT_EQ(back->alignmentDebug->path, Path::noMovement);
        EXPECT_FALSE(back->likelyReachedBoundary);
        EXPECT_EQ(back->matchFailureCount, 0);
        EXPECT_EQ(stitcher.outputHeight(), height);
    }
    // Moving on from the last accepted frame still appends.
    EXPECT_EQ(stitcher.append(f.at(100), {.maxOutputHeight = 32768, .expectedSignedDelta = 40})->outcome,
              ScrollingCaptureStitchOutcome::appended(40));
}

TEST(ScrollingCaptureStitcherDecision, ScrollingUpFirstInsertsAtTheTop) {
    Fixture f;
    for (std::optional<int> expected : {std::optional<int>(-70), std::optional<int>()}) {
        ScrollingCaptureStitcher stitcher(100);
        ASSERT_TRUE(stitcher.start(f.at(500)));
        const auto up =
            stitcher.append(f.at(430), {.maxOutputHeight = 32768, .expectedSignedDelta = expected});
        ASSERT_TRUE(up);
        EXPECT_EQ(up->outcome, ScrollingCaptureStitchOutcome::appended(70));
        EXPECT_EQ(up->mergeDirection, ScrollingCaptureMergeDirection::appendFromTop);
        const auto merged = stitcher.mergedImage();
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->convertToFormat(QImage::Format_RGB32), f.page.copy(0, 430, kWidth, kHeight + 70));
    }
}

TEST(ScrollingCaptureStitcherDecision, AStepThatEndsAFewRowsOnAppendsThem) {
    // After a step of 60 the page had only a few rows left: fewer than the searches look at or
    // the shift estimate sees. A hint, or a step that settled, is no contradiction; a firm step is.
    struct Case {
        int rows;
        std::optional<int> expected;
        bool settled;
        bool hint;
        bool appends;
    };
    for (const Case c : {Case{1, 60, false, true, true}, Case{7, 60, false, true, true},
                         Case{13, 60, false, true, true}, Case{7, std::nullopt, false, true, true},
                         Case{3, 200, true, false, true}, Case{3, 200, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, expected " << c.expected.value_or(0)
                                        << " settled " << c.settled << " hint " << c.hint);
        // Rows that differ one from the next: blocks of several rows match themselves a row on.
        Fixture f{blockPage(kWidth, 1000, 3, 1)};
        ScrollingCaptureStitcher stitcher(100);
        ASSERT_TRUE(stitcher.start(f.at(0)));
        ASSERT_EQ(stitcher.append(f.at(60), {.maxOutputHeight = 32768, .expectedSignedDelta = 60})->outcome,
                  ScrollingCaptureStitchOutcome::appended(60));
        const auto last = stitcher.append(f.at(60 + c.rows), {.maxOutputHeight = 32768,
                                                              .expectedSignedDelta = c.expected,
                                                              .allowsSettledPartialStep = c.settled,
                                                              .expectedDeltaIsHint = c.hint});
        ASSERT_TRUE(last && last->alignmentDebug);
        if (!c.appends) {
            EXPECT_EQ(last->outcome.kind, Kind::ignoredAlignmentFailed);
            EXPECT_EQ(last->alignmentDebug->appendDeltaY, c.rows);
            EXPECT_EQ(stitcher.outputHeight(), kHeight + 60);
            continue;
        }
        EXPECT_EQ(last->outcome, ScrollingCaptureStitchOutcome::appended(c.rows));
        const auto merged = stitcher.mergedImage();
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->convertToFormat(QImage::Format_RGB32),
                  f.page.copy(0, 0, kWidth, kHeight + 60 + c.rows));
        // Nothing moves after it: the end.
        const auto again = stitcher.append(f.at(60 + c.rows), {.maxOutputHeight = 32768,
                                                               .expectedSignedDelta = c.expected,
                                                               .allowsSettledPartialStep = c.settled,
                                                               .expectedDeltaIsHint = c.hint});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->outcome.kind, Kind::ignoredNoMovement);
        EXPECT_TRUE(again->likelyReachedBoundary);
    }
}

TEST(ScrollingCaptureStitcherDecision, Predicates) {
    using S = ScrollingCaptureStitcher;
    const S::Match strong{ScrollingCaptureMergeDirection::appendFromBottom, 40, 0.5, 0.5, 6, 6, 0.5, 0.1};
    const S::Match weak{ScrollingCaptureMergeDirection::appendFromBottom, 40, 16, 27, 1, 6, 30, 20};
    const VisionAlignmentEstimate agreeing{40, 2, 3, 1};
    // E = 200 and a 40-row match: contradicted, unless the settled step is verified.
    EXPECT_TRUE(S::stronglyContradictsKnownStep(strong, 200, std::nullopt, true));
    EXPECT_TRUE(S::isVerifiedSettledPartialMatch(strong, 200, agreeing, true));
    EXPECT_FALSE(S::isVerifiedSettledPartialMatch(strong, 200, agreeing, false));
    // F3: weak and not corroborated, unless the estimate agrees.
    EXPECT_TRUE(S::isUncorroboratedWeakMatch(weak, std::nullopt));
    EXPECT_FALSE(S::isUncorroboratedWeakMatch(weak, agreeing));
    EXPECT_FALSE(S::isUncorroboratedWeakMatch(strong, std::nullopt));
    // A good fast match near the estimate needs no second search.
    EXPECT_FALSE(S::shouldValidateFastGuidedMatch(strong, VisionAlignmentEstimate{44, 2, 3, 2}));
    EXPECT_TRUE(S::shouldValidateFastGuidedMatch(strong, VisionAlignmentEstimate{120, 2, 3, 2}));
    // Only unshifted frames under the noise floor are duplicates; a clearly better shift is movement.
    S stitcher(100);
    EXPECT_FALSE(stitcher.isLikelyDuplicateBoundary(5.0, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_TRUE(stitcher.isLikelyDuplicateBoundary(0.5, std::nullopt, std::nullopt, std::nullopt));
    const S::Match exact{ScrollingCaptureMergeDirection::appendFromBottom, 20, 0, 0, 6, 6, 0, 0};
    EXPECT_FALSE(stitcher.isLikelyDuplicateBoundary(0.6, exact, std::nullopt, std::nullopt));
    EXPECT_FALSE(stitcher.isLikelyDuplicateBoundary(0.5, std::nullopt, std::nullopt, agreeing));
}

TEST(ScrollingCaptureStitcherDecision, WeakMatchesAndFramesWithoutNewRowsFail) {
    Fixture f;
    {
        // F3: the rows below 120 of the new frame are altered, so half the bands match and half do
        // not; with no shift estimate to back it, the weak match is refused.
        ScrollingCaptureStitcher stitcher(100);
        stitcher.setMinimumShiftResponse(2.0); // no phase-correlation peak reaches it
        ASSERT_TRUE(stitcher.start(f.at(0)));
        QImage altered = f.at(60);
        for (int y = 120; y < kHeight; ++y) {
            auto* row = reinterpret_cast<QRgb*>(altered.scanLine(y));
            for (int x = 0; x < kWidth; ++x)
                row[x] ^= 0x00202020;
        }
        const auto f3 = stitcher.append(altered, {.maxOutputHeight = 32768, .expectedSignedDelta = 60});
        ASSERT_TRUE(f3 && f3->alignmentDebug);
        EXPECT_EQ(f3->outcome.kind, Kind::ignoredAlignmentFailed);
        EXPECT_EQ(f3->alignmentDebug->path, Path::alignmentFailed);
        EXPECT_EQ(f3->alignmentDebug->appendDeltaY, 60);
        EXPECT_FALSE(f3->alignmentDebug->usedVisionEstimate);
        EXPECT_LT(f3->alignmentDebug->confidence, 0.6);
        EXPECT_EQ(f3->matchFailureCount, 1);
        EXPECT_EQ(stitcher.acceptedFrameCount(), 1);
    }
    {
        // F4: a bar turns static over the bottom 40 rows while the content moves 30: the rows that
        // came in are under the bar, so nothing new can be taken.
        ScrollingCaptureStitcher stitcher(100);
        ASSERT_TRUE(stitcher.start(f.at(0)));
        ASSERT_EQ(stitcher.append(f.at(60), {.maxOutputHeight = 32768, .expectedSignedDelta = 60})->outcome,
                  ScrollingCaptureStitchOutcome::appended(60));
        const std::int64_t height = stitcher.outputHeight();
        QImage covered = f.at(90);
        QPainter(&covered).drawImage(0, kHeight - 40, f.at(60).copy(0, kHeight - 40, kWidth, 40));
        const auto f4 = stitcher.append(covered, {.maxOutputHeight = 32768, .expectedSignedDelta = 30});
        ASSERT_TRUE(f4 && f4->alignmentDebug);
        EXPECT_EQ(f4->outcome.kind, Kind::ignoredAlignmentFailed);
        EXPECT_EQ(f4->alignmentDebug->path, Path::alignmentFailed);
        EXPECT_EQ(f4->alignmentDebug->confidence, 0);
        EXPECT_TRUE(f4->alignmentDebug->pixelScore);
        EXPECT_EQ(f4->alignmentDebug->appendDeltaY, std::nullopt);
        EXPECT_EQ(f4->matchFailureCount, 1);
        // The bar seen on the refused frame is not kept: the image repeats none of its rows.
        EXPECT_EQ(stitcher.outputHeight(), height);
        const auto merged = stitcher.mergedImage();
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->convertToFormat(QImage::Format_RGB32), f.page.copy(0, 0, kWidth, int(height)));
    }
}
