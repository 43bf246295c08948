/*
 * Checks what the annotation factory builds from a finished gesture, given as a tool, a start and
 * end point, a path and a context of style settings. One table covers which gestures yield an item
 * and with which bounds, and later tests cover tools with sizing or style rules of their own.
 * Contexts start from one helper, and a test then changes the fields it is about. Path
 * straightening and highlights made from text segments are tested through their own functions.
 */
#include "Features/Annotate/Services/AnnotationFactory.h"

#include <gtest/gtest.h>

using namespace AnnotationFactory;

namespace {

// The stroke width is a parameter because the counter's size is worked out from it.
CreationContext context(double strokeWidth = 4) {
    CreationContext c;
    c.properties.strokeColor = Qt::red;
    c.properties.strokeWidth = strokeWidth;
    c.arrowStyle = ArrowStyle::straight;
    c.blurType = BlurType::gaussian;
    c.counterValue = 3;
    c.watermarkText = QStringLiteral("Draft");
    c.canvasBounds = QRectF(0, 0, 1000, 800);
    return c;
}

} // namespace

TEST(AnnotationFactory, WhichGesturesMakeAnItemAndTheirBounds) {
    // An empty kind means that no item is expected, and bounds is then not looked at. shape goes
    // into the context, where it decides whether the highlighter draws a shape over the drag or a
    // stroke along the path.
    struct Case {
        AnnotationToolType tool;
        QPointF from, to;
        QList<QPointF> path;
        std::optional<HighlightShape> shape;
        std::optional<AnnotationType::Kind> kind;
        QRectF bounds;
    };
    using K = AnnotationType::Kind;
    const QList<QPointF> twoPoints{{10, 10}, {40, 12}};
    // Several rows sit on either side of a limit. A spotlight of 8 by 8 is made, but 7 by 100 is
    // not, so both sides count. A highlight shape 2 high is made and one 1.5 high is not. Drags
    // that run backwards still give positive sizes: (50, 40) to (10, 20) becomes 10, 20, 40, 20.
    // The pencil's middle point at (0, 90) lies outside its expected bounds, which follow the
    // start and end points rather than the path.
    const Case cases[] = {
        {AnnotationToolType::selection, {0, 0}, {50, 50}, {}, {}, {}, {}},
        {AnnotationToolType::text, {0, 0}, {50, 50}, {}, {}, {}, {}},
        {AnnotationToolType::tag, {0, 0}, {50, 50}, {}, {}, {}, {}},
        {AnnotationToolType::crop, {0, 0}, {50, 50}, {}, {}, {}, {}},
        {AnnotationToolType::mockup, {0, 0}, {50, 50}, {}, {}, {}, {}},
        // A click still makes a rectangle, with no size.
        {AnnotationToolType::rectangle, {5, 5}, {5, 5}, {}, {}, K::rectangle, {5, 5, 0, 0}},
        {AnnotationToolType::filledRectangle,
         {50, 40},
         {10, 20},
         {},
         {},
         K::filledRectangle,
         {10, 20, 40, 20}},
        {AnnotationToolType::oval, {0, 30}, {10, 0}, {}, {}, K::oval, {0, 0, 10, 30}},
        {AnnotationToolType::line, {30, 0}, {0, 10}, {}, {}, K::line, {0, 0, 30, 10}},
        {AnnotationToolType::spotlight, {5, 5}, {5, 5}, {}, {}, {}, {}},
        {AnnotationToolType::spotlight, {0, 0}, {7, 100}, {}, {}, {}, {}},
        {AnnotationToolType::spotlight, {0, 0}, {8, 8}, {}, {}, K::spotlight, {0, 0, 8, 8}},
        {AnnotationToolType::highlighter, {0, 0}, {100, 1.5}, {}, HighlightShape::ellipse, {}, {}},
        {AnnotationToolType::highlighter,
         {0, 0},
         {100, 2},
         {},
         HighlightShape::ellipse,
         K::highlightShape,
         {0, 0, 100, 2}},
        {AnnotationToolType::highlighter, {0, 0}, {0, 0}, {{0, 0}}, {}, {}, {}},
        {AnnotationToolType::highlighter, {10, 10}, {40, 12}, twoPoints, {}, K::highlight, {10, 10, 30, 2}},
        {AnnotationToolType::pencil, {0, 0}, {0, 0}, {{0, 0}}, {}, {}, {}},
        {AnnotationToolType::pencil,
         {10, 10},
         {40, 12},
         {{10, 10}, {0, 90}, {40, 12}},
         {},
         K::path,
         {10, 10, 30, 2}},
        {AnnotationToolType::blur, {20, 30}, {0, 0}, {}, {}, K::blur, {0, 0, 20, 30}},
    };
    for (const Case& c : cases) {
        // The rows share the assertions below, so a failure has to name the tool.
        SCOPED_TRACE(toRaw(c.tool).toStdString());
        CreationContext ctx = context();
        ctx.highlightShape = c.shape;
        const auto item = createAnnotation(c.tool, c.from, c.to, c.path, ctx);
        // Past this check an item exists exactly when a kind is expected, which is what allows
        // *c.kind below. A mismatch ends the whole test, so later rows are then not run.
        ASSERT_EQ(item.has_value(), c.kind.has_value());
        if (!item)
            continue;
        EXPECT_EQ(item->type.kind(), *c.kind);
        EXPECT_EQ(item->bounds, c.bounds);
        EXPECT_EQ(item->properties, ctx.properties);
        EXPECT_FALSE(item->id.isNull());
    }
}

TEST(AnnotationFactory, MosaicBrushNeedsTwoPointsAndWidensByHalfTheBrush) {
    CreationContext ctx = context();
    // With this set, blur follows the path instead of filling the drag's rectangle. The drag is
    // the same in both calls, so only the number of path points decides.
    ctx.usesMosaicBrush = true;
    EXPECT_FALSE(createAnnotation(AnnotationToolType::blur, {0, 0}, {50, 50}, {{0, 0}}, ctx));
    const auto stroke = createAnnotation(AnnotationToolType::blur, {0, 0}, {50, 50}, {{0, 0}, {50, 20}}, ctx);
    ASSERT_TRUE(stroke);
    ASSERT_TRUE(stroke->type.as<AnnotationType::BlurStroke>());
    EXPECT_EQ(stroke->type.as<AnnotationType::BlurStroke>()->type, BlurType::gaussian);
    // The path spans 50 by 20 and grows by 10 on every side, giving 50 + 20 = 70 and 20 + 20 = 40.
    // The drag's own 50 by 50 plays no part.
    EXPECT_EQ(stroke->bounds, QRectF(-10, -10, 70, 40));
}

TEST(AnnotationFactory, ArrowBendDirectionSwapsCurvedStylesOnly) {
    struct Case {
        ArrowStyle style;
        ArrowBendDirection direction;
        ArrowStyle expected;
    };
    const Case cases[] = {
        {ArrowStyle::curvedRight, ArrowBendDirection::alternate, ArrowStyle::curvedLeft},
        {ArrowStyle::curvedLeft, ArrowBendDirection::alternate, ArrowStyle::curvedRight},
        {ArrowStyle::straight, ArrowBendDirection::alternate, ArrowStyle::straight},
        {ArrowStyle::curvedRight, ArrowBendDirection::primary, ArrowStyle::curvedRight},
    };
    for (const Case& c : cases) {
        CreationContext ctx = context();
        ctx.arrowStyle = c.style;
        ctx.arrowBendDirection = c.direction;
        ctx.arrowType = ArrowType::classic;
        ctx.arrowStartHead = ArrowEndpointStyle::circle;
        const auto item = createAnnotation(AnnotationToolType::arrow, {0, 0}, {100, 0}, {}, ctx);
        ASSERT_TRUE(item);
        const ArrowGeometry& g = item->type.as<AnnotationType::Arrow>()->geometry;
        EXPECT_EQ(g.style(), c.expected);
        EXPECT_EQ(g.arrowType(), ArrowType::classic);
        EXPECT_EQ(g.startHead(), ArrowEndpointStyle::circle);
        // No end head is set in the context, so this is the default.
        EXPECT_EQ(g.endHead(), ArrowEndpointStyle::arrow);
        // A curve can bulge past its two end points, so the bounds must come from the geometry and
        // not from the drag.
        EXPECT_EQ(item->bounds, g.bounds());
    }
}

TEST(AnnotationFactory, CounterIsASquareAroundTheStartWhateverTheDrag) {
    // Pairs of stroke width and expected side. For width 5 the side is 32, so the square starts at
    // 100 - 16 = 84 on both axes. The end point (400, -50) must not change it.
    for (const auto& [width, side] : {std::pair{0.5, 16.0}, {30.0, 92.0}, {5.0, 32.0}}) {
        const auto item =
            createAnnotation(AnnotationToolType::counter, {100, 100}, {400, -50}, {}, context(width));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->bounds, QRectF(100 - side / 2, 100 - side / 2, side, side));
        EXPECT_EQ(item->type.as<AnnotationType::Counter>()->value, 3);
    }
}

TEST(AnnotationFactory, WatermarkTextAndBounds) {
    CreationContext ctx = context();
    // Text of nothing but spaces counts as no text, and the built-in text takes its place.
    ctx.watermarkText = QStringLiteral("   ");
    auto item = createAnnotation(AnnotationToolType::watermark, {500, 400}, {500, 400}, {}, ctx);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type.as<AnnotationType::Watermark>()->text, QStringLiteral("Zelk Rovozizoro"));
    // A click gives a 420 by 144 box centred on the point: 500 - 210 = 290 and 400 - 72 = 328.
    EXPECT_EQ(item->bounds, QRectF(290, 328, 420, 144));

    ctx.watermarkText = QStringLiteral("  Secret \n");
    item = createAnnotation(AnnotationToolType::watermark, {50, 400}, {50, 400}, {}, ctx);
    EXPECT_EQ(item->type.as<AnnotationType::Watermark>()->text, QStringLiteral("Secret"));
    // Centred on 50 the box would start at -160, so it is moved to the canvas edge.
    EXPECT_EQ(item->bounds.x(), 0);
    // Near the top right corner the box is pushed back inside the canvas.
    item = createAnnotation(AnnotationToolType::watermark, {990, 790}, {990, 790}, {}, ctx);
    // 1000 - 420 = 580 and 800 - 144 = 656; the box moves and keeps its size.
    EXPECT_EQ(item->bounds, QRectF(580, 656, 420, 144));
    // A real drag sets the box itself, in place of the fixed size used for a click.
    item = createAnnotation(AnnotationToolType::watermark, {300, 100}, {100, 200}, {}, ctx);
    EXPECT_EQ(item->bounds, QRectF(100, 100, 200, 100));
    // A canvas smaller than the box: the box takes the canvas and its left and bottom edges.
    EXPECT_EQ(watermarkBounds({}, {50, 50}, QRectF(10, 20, 100, 40)), QRectF(10, 20, 100, 40));
}

TEST(AnnotationFactory, HighlighterStraightening) {
    const QList<QPointF> drawn{{0, 0}, {10, 2}, {50, 1}};
    // The heights 0, 2 and 1 have the median 1, and x runs from 0 to 50. The stroke drawn the
    // other way gives the same two points, left to right.
    const QList<QPointF> straight{{0, 1}, {50, 1}};
    EXPECT_EQ(normalizedHighlighterPath(drawn, 4), straight);
    EXPECT_EQ(normalizedHighlighterPath({{50, 1}, {10, 2}, {0, 0}}, 4), straight);
    // y spans 9 > max(4 × 1.8, 8).
    const QList<QPointF> wobbly{{0, 0}, {20, 9}, {50, 1}};
    EXPECT_EQ(normalizedHighlighterPath(wobbly, 4), wobbly);
    // Too steep (atan2(10, 30) is over ten degrees), too short, or only two points.
    const QList<QPointF> steep{{0, 0}, {15, 5}, {30, 10}};
    // Width 20 raises the allowed y span to 36, so the span of 10 passes and the slope alone keeps
    // the path as drawn.
    EXPECT_EQ(normalizedHighlighterPath(steep, 20), steep);
    const QList<QPointF> shortStroke{{0, 0}, {10, 0}, {20, 0}};
    // Perfectly flat, so only its length of 20 can hold it back.
    EXPECT_EQ(normalizedHighlighterPath(shortStroke, 4), shortStroke);
    EXPECT_EQ(normalizedHighlighterPath(straight, 4), straight);
    // Even counts take the mean of the middle two.
    EXPECT_EQ(medianY({{0, 4}, {1, 1}, {2, 2}, {3, 9}}), 3);
}

TEST(AnnotationFactory, TextSnappedHighlightsRunAlongEachSegment) {
    const auto items = createTextSnappedHighlights(
        {AnnotateTextSnapSegment{QRectF(100, 200, 300, 18)}, AnnotateTextSnapSegment{QRectF(0, 0, 1, 0.6)}},
        context());
    ASSERT_EQ(items.size(), 2);
    const auto* h = items[0].type.as<AnnotationType::Highlight>();
    ASSERT_TRUE(h);
    // The ends are pulled in by half the height of 18: 100 + 9 = 109 and 400 - 9 = 391, at the
    // middle height 200 + 9 = 209.
    EXPECT_EQ(h->points, (QList<QPointF>{{109, 209}, {391, 209}}));
    // A third of the segment's height, in place of the context's width of 4.
    EXPECT_EQ(items[0].properties.strokeWidth, 6);
    // The points lie on one level, so the bounds get a height of 1 centred on 209 instead of being
    // empty.
    EXPECT_EQ(items[0].bounds, QRectF(109, 208.5, 282, 1));
    // A third of 0.6 would be 0.2, so a lower limit takes over here.
    EXPECT_EQ(items[1].properties.strokeWidth, 0.5);
}
