/*
 * Checks the arithmetic of zooming on plain values: which segment holds at a time, how far its
 * zoom has eased in or out, and which part of the frame is then cropped. Centres are fractions of
 * the frame with y running down from the top. Odd input such as NaN, a disabled segment or a level
 * below 1 has a defined result and is tested beside the normal cases.
 */
#include "Features/VideoEditor/Services/ZoomCalculator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The default centre lies off the middle, so that a test can tell the segment's own centre from
// the neutral (0.5, 0.5).
ZoomSegment segment(double start, double duration, double level = 2, QPointF center = {0.3, 0.7},
                    bool enabled = true) {
    return ZoomSegment({.id = QUuid::createUuid(),
                        .startTime = start,
                        .duration = duration,
                        .zoomLevel = level,
                        .zoomCenter = center,
                        .zoomType = ZoomType::manual,
                        .followSpeed = 0.5,
                        .focusMargin = 0.5,
                        .isEnabled = enabled});
}

} // namespace

TEST(ZoomCalculator, LaterEnabledSegmentWinsWhereTheyOverlap) {
    // They cover 0 to 4 and 2 to 6. At 3 both are active and the later one wins; the end is not
    // part of a segment, so 6 finds none.
    std::vector<ZoomSegment> segments{segment(0, 4), segment(2, 4)};
    EXPECT_EQ(ZoomCalculator::activeSegment(3, segments), segments[1]);
    EXPECT_EQ(ZoomCalculator::activeSegment(1, segments), segments[0]);
    EXPECT_FALSE(ZoomCalculator::activeSegment(6, segments));
    segments[1].isEnabled = false;
    EXPECT_EQ(ZoomCalculator::activeSegment(3, segments), segments[0]);
    EXPECT_FALSE(ZoomCalculator::activeSegment(5, segments));
}

TEST(ZoomCalculator, EasesInHoldsAndEasesOut) {
    const ZoomSegment s = segment(10, 1);
    struct Case {
        // With 0.4 s of transition the zoom rises over 10 to 10.4, holds, and falls over 10.6 to
        // 11. The level follows the progress: 1 + 0.5 × (2 - 1) = 1.5 halfway.
        double t, level, progress;
    } cases[] = {
        {10.0, 1, 0}, {10.2, 1.5, 0.5}, {10.4, 2, 1}, {10.5, 2, 1},
        {10.6, 2, 1}, {10.8, 1.5, 0.5}, {11.0, 1, 0},
    };
    for (const auto& c : cases) {
        const auto z = ZoomCalculator::interpolateZoom(s, c.t, 0.4);
        EXPECT_NEAR(z.level, c.level, 1e-12) << c.t;
        EXPECT_NEAR(z.progress, c.progress, 1e-12) << c.t;
        EXPECT_EQ(z.center, s.zoomCenter) << "the centre stays the segment's";
    }
    EXPECT_EQ(ZoomCalculator::interpolateZoom(s, 9.9, 0.4).center, s.zoomCenter);
    EXPECT_EQ(ZoomCalculator::interpolateZoom(s, std::nan(""), 0.4).level, 1);
    // A disabled segment also gives up its centre, unlike an enabled one asked for a time outside
    // its range.
    const auto disabled = ZoomCalculator::interpolateZoom(segment(10, 1, 2, {0.3, 0.7}, false), 10.5, 0.4);
    EXPECT_EQ(disabled.level, 1);
    EXPECT_EQ(disabled.center, QPointF(0.5, 0.5));
}

TEST(ZoomCalculator, TransitionIsClampedAndTakesAtMostAFractionOfTheSegment) {
    // The range is 0.15 to 0.75, and NaN is taken as the lower end.
    for (auto [requested, used] : {std::pair{0.0, 0.15}, {5.0, 0.75}, {0.3, 0.3}, {std::nan(""), 0.15}})
        EXPECT_EQ(ZoomCalculator::clampTransitionDuration(requested), used) << requested;
    // A 0.5 s segment with 0.75 requested uses 0.225 s: in over 0...0.225, out from 0.275.
    const ZoomSegment s = segment(0, 0.5);
    // Halfway in, 0.225 / 2. The matching point on the way out is 0.275 + 0.1125 = 0.3875.
    EXPECT_NEAR(ZoomCalculator::interpolateZoom(s, 0.1125, 0.75).progress, 0.5, 1e-12);
    EXPECT_EQ(ZoomCalculator::interpolateZoom(s, 0.25, 0.75).progress, 1);
    EXPECT_NEAR(ZoomCalculator::interpolateZoom(s, 0.3875, 0.75).progress, 0.5, 1e-12);
    // 0 and 5 behave as 0.15 and 0.75 on a long segment.
    const ZoomSegment long_ = segment(0, 10);
    // Half of 0.15, a point still in motion; with a true 0 the zoom would already be full here and
    // the two would differ.
    EXPECT_EQ(ZoomCalculator::interpolateZoom(long_, 0.075, 0).progress,
              ZoomCalculator::interpolateZoom(long_, 0.075, 0.15).progress);
    EXPECT_EQ(ZoomCalculator::interpolateZoom(long_, 0.5, 5).progress,
              ZoomCalculator::interpolateZoom(long_, 0.5, 0.75).progress);
}

TEST(ZoomCalculator, CentreInterpolationAndEasingEnds) {
    EXPECT_EQ(ZoomCalculator::easeInOutCubic(0), 0);
    EXPECT_EQ(ZoomCalculator::easeInOutCubic(0.5), 0.5);
    EXPECT_EQ(ZoomCalculator::easeInOutCubic(1), 1);
    const QPointF from(0.5, 0.5), to(0.1, 0.9);
    // Progress outside 0 to 1 is held at the ends, so the centre never overshoots.
    EXPECT_EQ(ZoomCalculator::interpolateCenter(from, to, -1), from);
    EXPECT_EQ(ZoomCalculator::interpolateCenter(from, to, 2), to);
    EXPECT_EQ(ZoomCalculator::interpolateCenter(from, to, 0.5), QPointF(0.3, 0.7));
}

TEST(ZoomCalculator, CropRectStaysInsideTheFrame) {
    const QSizeF frame(1920, 1080);
    // The examples in the renderer's bottom-left space, turned into our frames' top-left space.
    const auto fromBottomLeft = [&](QRectF r) {
        // Flips the vertical axis: for y = 540 and height 540 the top is 1080 - 540 - 540 = 0.
        return QRectF(r.x(), frame.height() - r.y() - r.height(), r.width(), r.height());
    };
    struct Case {
        QPointF center;
        double level;
        // The crop has the frame's size divided by the level and is pushed back inside at the
        // edges. Levels of 1 and below give the whole frame, and a NaN coordinate ends up at 0.
        QRectF bottomLeft;
    } cases[] = {
        {{0, 0}, 2, {0, 540, 960, 540}},       {{1, 1}, 4, {1440, 0, 480, 270}},
        {{0.5, 0.5}, 2, {480, 270, 960, 540}}, {{0.2, 0.5}, 1, {0, 0, 1920, 1080}},
        {{0.2, 0.5}, 0.5, {0, 0, 1920, 1080}}, {{std::nan(""), 0.5}, 2, {0, 270, 960, 540}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZoomCalculator::calculateCropRect(c.center, c.level, frame), fromBottomLeft(c.bottomLeft))
            << c.center.x() << "," << c.center.y() << " at " << c.level;
    EXPECT_EQ(ZoomCalculator::calculateCropRect({0, 0}, 2, frame), QRectF(0, 0, 960, 540))
        << "top-left quarter";
}

TEST(ZoomCalculator, PreviewTransform) {
    EXPECT_EQ(ZoomCalculator::calculateTransform(1, {0, 1}, {800, 600}), QSizeF(0, 0));
    // The picture moves against the centre's offset: (0.5 - 0.25) × 800 × 2 = 400 and (0.5 - 0.75)
    // × 600 × 2 = -300. Level 1 gives no shift wherever the centre lies.
    EXPECT_EQ(ZoomCalculator::calculateTransform(2, {0.25, 0.75}, {800, 600}), QSizeF(400, -300));
}
