#include "Services/Annotation/AnnotationItem.h"
#include "Features/Annotate/Models/AnnotationDragConstraint.h"

#include <gtest/gtest.h>

namespace {

AnnotationItem item(AnnotationType type, QRectF bounds = {}, double strokeWidth = 4) {
    AnnotationProperties properties;
    properties.strokeColor = Qt::red;
    properties.strokeWidth = strokeWidth;
    return {QUuid::createUuid(), std::move(type), bounds, properties};
}

QList<QUuid> ids(const QList<AnnotationItem>& items) {
    QList<QUuid> out;
    for (const auto& i : items)
        out.append(i.id);
    return out;
}

} // namespace

TEST(AnnotationItem, ItemsCompareByIdentityAndTypesByValue) {
    AnnotationItem a = item(AnnotationType::Rectangle{}, {0, 0, 10, 10});
    AnnotationItem b = a;
    b.type = AnnotationType::Oval{};
    b.bounds = {5, 5, 1, 1};
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.type == b.type);
    const AnnotationType path = AnnotationType::Path{{{0, 0}, {1, 1}}};
    EXPECT_TRUE(path == AnnotationType(AnnotationType::Path{{{0, 0}, {1, 1}}}));
    // Exact coordinates: a change far below Qt's fuzzy point comparison still counts.
    EXPECT_FALSE(path == AnnotationType(AnnotationType::Path{{{0, 0}, {1, 1 + 1e-13}}}));
}

TEST(AnnotationItem, RenderOrderPutsImagesThenBlursUnderEverythingElse) {
    const auto a = item(AnnotationType::Rectangle{});
    const auto b = item(AnnotationType::Blur{BlurType::gaussian});
    const auto c = item(AnnotationType::EmbeddedImage{QUuid::createUuid()});
    const auto d = item(AnnotationType::Arrow{ArrowGeometry({0, 0}, {1, 1})});
    const auto e = item(AnnotationType::BlurStroke{BlurType::pixelated, {{0, 0}}});
    EXPECT_EQ(ids(renderOrdered({a, b, c, d, e})), (QList<QUuid>{c.id, b.id, e.id, a.id, d.id}));
}

TEST(AnnotationProperties, ValueRules) {
    using P = AnnotationProperties;
    EXPECT_EQ(dashLengths(LineDashStyle::dashed, 0.5), (QList<double>{3, 2}));
    EXPECT_EQ(dashLengths(LineDashStyle::dotted, 0.5), (QList<double>{0, 2}));
    EXPECT_TRUE(dashLengths(LineDashStyle::solid, 5).isEmpty());
    EXPECT_EQ(P::counterDiameter(0), 16);
    EXPECT_EQ(P::counterDiameter(50), 92);
    EXPECT_EQ(P::controlValueForCounterDiameter(10), 1);
    EXPECT_EQ(P::controlValueForCounterDiameter(40), 7);
    EXPECT_EQ(P::clampedOpacity(1), 0.65);
    EXPECT_EQ(P::clampedSpotlightOpacity(0), 0.1);
    EXPECT_EQ(P::clampedRotationDegrees(-90), -45);
    EXPECT_EQ(P::effectStrength(BlurType::solid, 20), 1);
    EXPECT_EQ(P::effectStrength(BlurType::gaussian, 30), 88);
    EXPECT_EQ(P::mosaicStrokeBounds({{5, 5}}), QRectF(-5, -5, 20, 20));
    EXPECT_FALSE(P::mosaicStrokeBounds({}));
}

TEST(AnnotationStyles, RawTextsParseExactlyWithTheOlderArrowStyles) {
    EXPECT_EQ(fromRaw<ArrowStyle>(u"elbow"), ArrowStyle::curvedRight);
    EXPECT_EQ(fromRaw<ArrowStyle>(u"curve"), ArrowStyle::curvedRight);
    EXPECT_EQ(fromRaw<ArrowStyle>(u"Straight"), std::nullopt);
    EXPECT_EQ(fromRaw<BlurType>(u"crystallized"), BlurType::crystallized);
    EXPECT_EQ(fromRaw<HighlightShape>(u"circle"), std::nullopt);
    EXPECT_EQ(toggled(ArrowBendDirection::primary), ArrowBendDirection::alternate);
    EXPECT_EQ(defaultRotationDegrees(WatermarkStyle::tiled), -24);
    EXPECT_TRUE(usesBubble(TextPresentation::tag));
    EXPECT_FALSE(usesBubble(TextPresentation::outline));
}

TEST(AnnotationType, QuickLineStyleAndEmbeddedImageFlags) {
    const ArrowGeometry tapered({0, 0}, {10, 0}, ArrowStyle::straight, ArrowBendDirection::primary,
                                std::nullopt, ArrowType::tapered);
    EXPECT_FALSE(AnnotationType(AnnotationType::Arrow{tapered}).supportsQuickLineStyle());
    EXPECT_TRUE(AnnotationType(AnnotationType::Arrow{tapered.withArrowType(ArrowType::classic)})
                    .supportsQuickLineStyle());
    const AnnotationType image = AnnotationType::EmbeddedImage{QUuid::createUuid()};
    EXPECT_EQ(image.toolType(), AnnotationToolType::selection);
    EXPECT_FALSE(image.supportsQuickPropertiesBar() || image.supportsQuickStrokeColor() ||
                 image.supportsQuickStrokeWidth() || image.supportsQuickFillColor() ||
                 image.supportsQuickLineStyle());
    EXPECT_EQ(AnnotationType(AnnotationType::HighlightShapeFill{HighlightShape::ellipse}).toolType(),
              AnnotationToolType::highlighter);
}

TEST(AnnotationItemGeometry, HitTesting) {
    const QList<QPointF> segment{{0, 0}, {10, 0}};
    struct Case {
        const char* name;
        AnnotationItem annotation;
        QPointF point;
        double tolerance;
        bool hits;
    };
    const Case cases[] = {
        {"path on its half width", item(AnnotationType::Path{segment}), {5, 2}, 0, true},
        {"path beyond", item(AnnotationType::Path{segment}), {5, 3}, 0, false},
        {"path with tolerance", item(AnnotationType::Path{segment}), {5, 3}, 1, true},
        {"highlight three times wider", item(AnnotationType::Highlight{segment}), {5, 9}, 1, true},
        {"highlight beyond", item(AnnotationType::Highlight{segment}), {5, 9.1}, 1, false},
        {"arrow within 7.92",
         item(AnnotationType::Arrow{ArrowGeometry({0, 0}, {100, 0})}, {}, 5),
         {50, 7.9},
         0,
         true},
        {"arrow beyond",
         item(AnnotationType::Arrow{ArrowGeometry({0, 0}, {100, 0})}, {}, 5),
         {50, 8},
         0,
         false},
        {"rectangle ignores tolerance",
         item(AnnotationType::Rectangle{}, {0, 0, 10, 10}),
         {10.5, 5},
         5,
         false},
        {"oval ignores tolerance", item(AnnotationType::Oval{}, {0, 0, 10, 10}), {0.5, 0.5}, 5, false},
        {"oval inside", item(AnnotationType::Oval{}, {0, 0, 10, 10}), {5, 9}, 0, true},
        {"counter of empty bounds",
         item(AnnotationType::Counter{1}, {100, 100, 0, 0}, 1),
         {107.9, 100},
         0,
         true},
        {"counter outside its circle",
         item(AnnotationType::Counter{1}, {100, 100, 0, 0}, 1),
         {106, 106},
         0,
         false},
        {"blur stroke brush",
         item(AnnotationType::BlurStroke{BlurType::pixelated, segment}),
         {5, 10},
         0,
         true},
        {"ellipse highlight corner",
         item(AnnotationType::HighlightShapeFill{HighlightShape::ellipse}, {0, 0, 10, 10}),
         {0.5, 0.5},
         0,
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.annotation.containsPoint(c.point, c.tolerance), c.hits) << c.name;
}

TEST(AnnotationItemGeometry, CalloutAndTagHitsReachTheTailAndDot) {
    AnnotationItem callout = item(AnnotationType::Text{QStringLiteral("Hi")}, {0, 0, 100, 40}, 2);
    callout.properties.textPresentation = TextPresentation::callout;
    callout.properties.calloutTailTarget = QPointF(150, 20);
    EXPECT_TRUE(callout.containsPoint({140, 20}, 0));
    EXPECT_FALSE(callout.containsPoint({170, 20}, 0));
    EXPECT_GE(callout.selectionBounds().right(), 150);

    AnnotationItem tag = callout;
    tag.properties.textPresentation = TextPresentation::tag;
    tag.properties.calloutTailTarget = QPointF(-20, 20);
    EXPECT_TRUE(tag.tagDotContains({-20, 24}, 0));
    EXPECT_TRUE(tag.containsPoint({-20, 24}, 0));
    EXPECT_FALSE(tag.supportsResize());
    EXPECT_TRUE(callout.supportsResize());
    EXPECT_FALSE(callout.tagAnchor());
    EXPECT_LE(tag.selectionDecorationBounds().left(), -20 - 4.8);
}

TEST(AnnotationItemGeometry, MovingAndDuplicating) {
    AnnotationItem callout = item(AnnotationType::Text{QStringLiteral("Hi")}, {0, 0, 100, 40});
    callout.properties.textPresentation = TextPresentation::callout;
    callout.properties.calloutTailTarget = QPointF(79.5, -14);
    const AnnotationItem moved = callout.translatedBy(10, 5);
    EXPECT_EQ(moved.id, callout.id);
    EXPECT_EQ(*moved.properties.calloutTailTarget, QPointF(89.5, -9));
    EXPECT_NE(callout.duplicatedBy(1, 1).id, callout.id);

    const AnnotationItem arrow =
        item(AnnotationType::Arrow{ArrowGeometry({0, 0}, {100, 50})}, {0, 0, 100, 50});
    const AnnotationItem movedArrow = arrow.translatedBy(10, 10);
    EXPECT_EQ(movedArrow.bounds, QRectF(10, 10, 100, 50));
    EXPECT_EQ(movedArrow.type.as<AnnotationType::Arrow>()->geometry.start(), QPointF(10, 10));
}

TEST(AnnotationItemGeometry, Resizing) {
    // A counter stays circular and snaps its size to the counter rule.
    const AnnotationItem counter = item(AnnotationType::Counter{3}, {0, 0, 20, 20}, 2);
    const AnnotationItem resized = counter.applyingResizeBounds({0, 0, 40, 20});
    EXPECT_EQ(resized.properties.strokeWidth, 7);
    EXPECT_EQ(resized.bounds, QRectF(0, -10, 40, 40));

    // A default callout tail follows the box; a custom one only when the size is unchanged.
    AnnotationItem callout = item(AnnotationType::Text{QStringLiteral("Hi")}, {0, 0, 100, 40});
    callout.properties.textPresentation = TextPresentation::callout;
    callout.properties.calloutTailTarget = QPointF(79.5, -14);
    EXPECT_EQ(*callout.applyingResizeBounds({0, 0, 200, 40}).properties.calloutTailTarget, QPointF(159, -14));
    callout.properties.calloutTailTarget = QPointF(150, 20);
    EXPECT_EQ(*callout.applyingResizeBounds({0, 0, 200, 40}).properties.calloutTailTarget, QPointF(150, 20));
    EXPECT_EQ(*callout.applyingResizeBounds({10, 10, 100, 40}).properties.calloutTailTarget,
              QPointF(160, 30));

    // Lines map their endpoints; a zero-height line maps onto the new vertical centre.
    const AnnotationItem line = item(AnnotationType::Line{{0, 0}, {10, 0}});
    EXPECT_EQ(line.resizeBounds(), QRectF(0, -0.5, 10, 1));
    const AnnotationItem resizedLine = line.applyingResizeBounds({0, 0, 20, 10});
    const auto* mapped = resizedLine.type.as<AnnotationType::Line>();
    EXPECT_EQ(mapped->end, QPointF(20, 5));
    EXPECT_FALSE(item(AnnotationType::Path{{{0, 0}}}).supportsResize());
}

TEST(AnnotationDragConstraint, ShiftSquaresShapesAndSnapsLines) {
    using namespace AnnotationDragConstraint;
    using T = AnnotationToolType;
    const QRectF small(0, 0, 100, 100), large(0, 0, 1000, 1000);
    EXPECT_EQ(constrainedEndPoint(T::rectangle, ArrowStyle::straight, {10, 10}, {50, 20}, true, small),
              QPointF(50, 50));
    EXPECT_EQ(constrainedEndPoint(T::oval, ArrowStyle::straight, {90, 90}, {130, 100}, true, small),
              QPointF(100, 100));
    EXPECT_EQ(constrainedEndPoint(T::rectangle, ArrowStyle::straight, {10, 10}, {50, 20}, false, small),
              QPointF(50, 20));
    const QPointF diagonal =
        constrainedEndPoint(T::line, ArrowStyle::straight, {0, 0}, {100, 80}, true, large);
    EXPECT_NEAR(diagonal.x(), 90.5539, 1e-4);
    EXPECT_NEAR(diagonal.y(), 90.5539, 1e-4);
    const QPointF flat = constrainedEndPoint(T::arrow, ArrowStyle::straight, {0, 0}, {100, 40}, true, large);
    EXPECT_NEAR(flat.x(), 107.7033, 1e-4);
    EXPECT_EQ(flat.y(), 0);
    EXPECT_EQ(constrainedEndPoint(T::line, ArrowStyle::straight, {500, 500}, {2000, 500}, true, large),
              QPointF(1000, 500));
    EXPECT_EQ(constrainedEndPoint(T::arrow, ArrowStyle::curvedLeft, {0, 0}, {100, 40}, true, large),
              QPointF(100, 40));
    EXPECT_EQ(snappedDirection(-1), snappedDirection(7));
}
