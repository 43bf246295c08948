/*
 * Checks the geometry of text bubbles and tag labels against worked numbers: boxes, targets and
 * font sizes go into free functions, and the returned sizes, points and paths are compared. The
 * bubble tests go from the insets and the tail's target, through the side and base the tail leaves
 * from, to the finished outline. No state is shared, so the tests can run in any order.
 */
#include "Services/Annotation/TextBubbleGeometry.h"
#include "Services/Annotation/TagLabelGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace TextBubbleGeometry;

TEST(TextBubbleGeometry, ContentInsetsGrowWithTheFontWithinTheirBounds) {
    struct Case {
        TextPresentation presentation;
        double fontSize;
        QSizeF expected;
    };
    // Doubling the callout's font from 10 to 20 only takes the insets from 9 × 5 to 11 × 6.4, so
    // they are no plain multiple of the font size.
    for (const Case& c :
         {Case{TextPresentation::plain, 40, {4, 4}}, Case{TextPresentation::callout, 10, {9, 5}},
          Case{TextPresentation::callout, 20, {11, 6.4}}, Case{TextPresentation::label, 40, {18, 10}}}) {
        const QSizeF insets = contentInsets(c.presentation, c.fontSize);
        EXPECT_DOUBLE_EQ(insets.width(), c.expected.width()) << c.fontSize;
        EXPECT_DOUBLE_EQ(insets.height(), c.expected.height()) << c.fontSize;
    }
}

TEST(TextBubbleGeometry, DefaultTailTargetSitsBeyondTheMinimumYSide) {
    const QRectF box(0, 0, 100, 40);
    EXPECT_EQ(defaultTailTarget(box, 16), QPointF(79.5, -14));
    const double inf = std::numeric_limits<double>::infinity();
    // A target that is not finite falls back to the default one, even though its y of 3 is usable.
    EXPECT_EQ(resolvedTailTarget(box, QPointF(inf, 3), 16), QPointF(79.5, -14));
    // The match has some slack: this point is 0.4 and 0.5 away from (79.5, -14) and still counts
    // as the default.
    EXPECT_TRUE(isDefaultTail({79.9, -14.5}, box, 16));
}

TEST(TextBubbleGeometry, TailGeometryOfATargetBesideTheBox) {
    const auto tail = tailGeometry(QRectF(0, 0, 100, 40), {150, 20}, 16);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->side, TailSide::maxX);
    EXPECT_NEAR(tail->baseHalfWidth, 7.744, 1e-12);
    EXPECT_NEAR(tail->baseStart.x(), 100, 1e-12);
    // The base is centred on the target's height: 20 + 7.744 = 27.744 at the start and 20 - 7.744
    // = 12.256 at the end, so the tangent from start to end points towards smaller y.
    EXPECT_NEAR(tail->baseStart.y(), 27.744, 1e-12);
    EXPECT_NEAR(tail->baseEnd.y(), 12.256, 1e-12);
    EXPECT_EQ(tail->tangent, QPointF(0, -1));
}

TEST(TextBubbleGeometry, NoTailWhenTheTargetIsInsideTooCloseOrTheBoxIsEmpty) {
    EXPECT_FALSE(tailGeometry(QRectF(0, 0, 100, 40), {50, 20}, 16));
    EXPECT_FALSE(tailGeometry(QRectF(0, 0, 0, 40), {150, 20}, 16));
    // Half a unit outside the edge is still too close for a tail.
    EXPECT_FALSE(tailGeometry(QRectF(0, 0, 100, 40), {100.5, 20}, 16));
    EXPECT_TRUE(tailPath(QRectF(0, 0, 100, 40), {50, 20}, 16).isEmpty());
}

TEST(TextBubbleGeometry, DiagonalTargetsLeaveFromAYSide) {
    const QRectF square(0, 0, 100, 100);
    // The target is 50 beyond both sides, and the tie goes to the y side.
    EXPECT_EQ(attachmentSide({150, 150}, square), TailSide::maxY);
    EXPECT_EQ(attachmentSide({-50, -50}, square), TailSide::minY);
    EXPECT_EQ(attachmentSide({-50, 40}, square), TailSide::minX);
}

TEST(TextBubbleGeometry, BubbleCornerRadiusIsLimitedToHalfTheShorterSide) {
    const QRectF box(0, 0, 100, 40);
    // The radius of 500 is cut to 20, half of 40. The point (1, 1) is then about 26.9 from the
    // corner's centre at (20, 20) and falls outside.
    const QPainterPath round = bubblePath(box, 500, std::nullopt, 16);
    EXPECT_TRUE(round.contains(QPointF(50, 20)));
    EXPECT_FALSE(round.contains(QPointF(1, 1)));                                    // fully rounded ends
    EXPECT_TRUE(bubblePath(box, -3, std::nullopt, 16).contains(QPointF(0.5, 0.5))); // square corners
    EXPECT_TRUE(bubblePath(QRectF(0, 0, 0, 10), 4, std::nullopt, 16).isEmpty());

    // With a tail the outline reaches the target, and stays closed around the box.
    const QPainterPath withTail = bubblePath(box, 6, QPointF(150, 20), 16);
    EXPECT_NEAR(withTail.boundingRect().right(), 150, 1e-9);
    EXPECT_TRUE(withTail.contains(QPointF(50, 20)));
    EXPECT_TRUE(withTail.contains(QPointF(110, 20)));
}

TEST(TagLabelGeometry, LabelSitsBesideTheAnchorAndFlipsBack) {
    using namespace TagLabelGeometry;
    const QRectF trailing = labelBounds({40, 20}, {100, 100}, true, 10);
    EXPECT_EQ(trailing, QRectF(110, 90, 40, 20));
    EXPECT_EQ(labelBounds({40, 20}, {100, 100}, false, 10), QRectF(50, 90, 40, 20));
    const QRectF flipped = flippedBounds(trailing, {100, 100}, 10);
    // The gap of 10 is kept on the other side: 100 - 10 - 40 = 50. Flipping twice gives the first
    // rectangle back.
    EXPECT_EQ(flipped, QRectF(50, 90, 40, 20));
    EXPECT_EQ(flippedBounds(flipped, {100, 100}, 10), trailing);
    // The new label stays to the right of its anchor, as `trailing` was: x is 120 + 10, and y is
    // 50 - 15 to centre a height of 30.
    EXPECT_EQ(reanchoredBounds(QRectF(0, 0, 60, 30), {120, 50}, trailing, 10), QRectF(130, 35, 60, 30));
    EXPECT_EQ(dotRect({10, 10}, 10), QRectF(6, 6, 8, 8));
}
