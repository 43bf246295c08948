/*
 * Checks arrow geometry with figures that can be worked out by hand: where the default bend lies,
 * how curves are sampled, the outline of a tapered arrow, and how edits carry the control point
 * along. A curved arrow is a quadratic curve from start to end, pulled towards one control point;
 * a straight one holds none. Edits return a new ArrowGeometry, so one arrow can serve several
 * checks.
 */
#include "Services/Annotation/ArrowGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

ArrowGeometry curved(QPointF start, QPointF end, ArrowStyle style,
                     std::optional<QPointF> control = std::nullopt) {
    return ArrowGeometry(start, end, style, ArrowBendDirection::primary, control, ArrowType::classic);
}

} // namespace

TEST(ArrowGeometry, DefaultBendFollowsTheStyleAndIsClampedTo18To72) {
    struct Case {
        QPointF end;
        ArrowStyle style;
        QPointF expected;
    };
    for (const Case& c :
         {Case{{100, 0}, ArrowStyle::curvedLeft, {50, 22}},
          Case{{100, 0}, ArrowStyle::curvedRight, {50, -22}}, Case{{10, 0}, ArrowStyle::curvedLeft, {5, 18}},
          Case{{1000, 0}, ArrowStyle::curvedLeft, {500, 72}}}) {
        const ArrowGeometry arrow = curved({0, 0}, c.end, c.style);
        ASSERT_TRUE(arrow.resolvedControlPoint());
        expectNear(*arrow.resolvedControlPoint(), c.expected);
    }
    // The bend argument never swaps the side: the style alone decides it.
    const ArrowGeometry alternate({0, 0}, {100, 0}, ArrowStyle::curvedLeft, ArrowBendDirection::alternate);
    expectNear(*alternate.resolvedControlPoint(), {50, 22});
    EXPECT_EQ(alternate.bendDirection(), ArrowBendDirection::primary);
}

TEST(ArrowGeometry, StraightArrowsHoldNoControlPointAndDegenerateOnesAreNotRenderable) {
    const ArrowGeometry straight({0, 0}, {10, 10}, ArrowStyle::straight, ArrowBendDirection::primary,
                                 QPointF(3, 4));
    EXPECT_FALSE(straight.controlPoint());
    EXPECT_FALSE(straight.resolvedControlPoint());

    const ArrowGeometry point({5, 5}, {5, 5});
    // A zero-length arrow gives one point instead of 17, and its bounds become a 1 × 1 square
    // around it.
    EXPECT_EQ(point.sampledPoints(16).size(), 1);
    EXPECT_FALSE(point.isRenderable());
    EXPECT_EQ(point.bounds(), QRectF(4.5, 4.5, 1, 1));
    EXPECT_TRUE(ArrowGeometry({0, 0}, {1, 0}).taperedArrowPath(4).isEmpty());
    EXPECT_TRUE(ArrowGeometry({0, 0}, {0.5, 0.5}).taperedArrowPath(4).isEmpty());
}

TEST(ArrowGeometry, CurveSamplesAndTangentsPointOutward) {
    const ArrowGeometry arrow = curved({0, 0}, {100, 0}, ArrowStyle::curvedLeft, QPointF(50, 40));
    const QList<QPointF> samples = arrow.sampledPoints(16);
    ASSERT_EQ(samples.size(), 17);
    // Sample 8 of 16 is the curve's middle, t = 0.5, at half the control point's height: 0.5 × 40
    // = 20. The bounds follow the curve, so their height is 20 too, not 40.
    expectNear(samples[8], {50, 20});
    const QRectF box = arrow.bounds();
    EXPECT_DOUBLE_EQ(box.top(), 0);
    EXPECT_DOUBLE_EQ(box.height(), 20);
    // Both angles point from the control point to the arrow's end in question: (100, 0) - (50, 40)
    // = (50, -40) at the end, and (-50, -40) at the start.
    EXPECT_NEAR(arrow.tangentAngleAtEnd(), std::atan2(-40, 50), 1e-12);
    EXPECT_NEAR(arrow.tangentAngleAtStart(), std::atan2(-40, -50), 1e-12);
}

TEST(ArrowGeometry, TaperedOutlineRunsFromTheTipAroundTheTailCap) {
    const ArrowGeometry arrow({0, 0}, {200, 0});
    const QPainterPath outline = arrow.taperedArrowPath(4);
    ASSERT_FALSE(outline.isEmpty());
    expectNear(outline.elementAt(0), {200, 0});
    // w 4, L 200: s = 1.08, shaft (7 + 2.6) × 1.08, head width twice that, head length 19.44.
    const double shaft = 9.6 * 1.08;
    const QRectF box = outline.boundingRect();
    EXPECT_NEAR(box.height(), 2 * shaft, 1e-6);
    EXPECT_NEAR(box.left(), -shaft / 4, 1e-6); // the round cap of radius tailWidth / 2
    EXPECT_TRUE(outline.contains(QPointF(100, 0)));
    EXPECT_TRUE(outline.contains(QPointF(195, 0)));
    EXPECT_FALSE(outline.contains(QPointF(100, shaft)));
    // Mirror-symmetric about the chord for a straight arrow.
    EXPECT_NEAR(box.top(), -box.bottom(), 1e-6);
}

TEST(ArrowGeometry, ControlPointEditsKeepTheStyleConsistent) {
    const ArrowGeometry straight({0, 0}, {100, 0});
    EXPECT_EQ(straight.withControlPoint({50, 30}), straight);

    const ArrowGeometry left = curved({0, 0}, {100, 0}, ArrowStyle::curvedLeft);
    EXPECT_EQ(left.withControlPoint({50, -10}).style(), ArrowStyle::curvedRight);
    // A point on the chord has no side, so the style stays as it was.
    EXPECT_EQ(left.withControlPoint({50, 0}).style(), ArrowStyle::curvedLeft);
    expectNear(*left.withControlPoint({50, 0}).controlPoint(), {50, 0});

    const ArrowGeometry right = curved({0, 0}, {100, 0}, ArrowStyle::curvedRight, QPointF(50, -30));
    const ArrowGeometry mirrored = right.withStyle(ArrowStyle::curvedLeft);
    expectNear(*mirrored.controlPoint(), {50, 30});
    EXPECT_EQ(right.withBendDirection(ArrowBendDirection::primary), mirrored);
    EXPECT_FALSE(right.withStyle(ArrowStyle::straight).controlPoint());
    expectNear(*straight.withStyle(ArrowStyle::curvedRight).controlPoint(), {50, -22});
}

TEST(ArrowGeometry, EndpointAndRectangleChangesCarryTheBend) {
    const ArrowGeometry arrow = curved({0, 0}, {100, 0}, ArrowStyle::curvedLeft, QPointF(30, 20));
    // Chord doubled and turned by 90°: the control point keeps its place relative to it.
    const ArrowGeometry turned = arrow.withEndpoints({0, 0}, {0, 200});
    // Turning (30, 20) by 90° gives (-20, 30), and doubling that gives (-40, 60).
    expectNear(*turned.controlPoint(), {-40, 60});

    const ArrowGeometry moved = arrow.translatedBy(5, -5);
    expectNear(*moved.controlPoint(), {35, 15});
    expectNear(moved.end(), {105, -5});

    // The source has no width, so x lands in the middle of the target, 100 + 20 = 120; y keeps its
    // share, 3/10 of 20, giving 106.
    expectNear(ArrowGeometry::remap({7, 3}, QRectF(5, 0, 0, 10), QRectF(100, 100, 40, 20)), {120, 106});
    const ArrowGeometry scaled = arrow.remapped(QRectF(0, 0, 100, 20), QRectF(0, 0, 50, 40));
    expectNear(*scaled.controlPoint(), {15, 40});
}
