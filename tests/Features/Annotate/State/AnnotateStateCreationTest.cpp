/*
 * Checks that creationContext reads canvas bounds, counter value, properties and brush mode from
 * the state when called, so the test asks again after changing the crop or the surface.
 */
#include "AnnotateStateFixture.h"

#include "Features/Annotate/State/AnnotateStateCreation.h"

TEST_F(AnnotateStateTest, CreationContextFollowsTheSurfaceAndCrop) {
    auto owned = makeState(400, 300);
    AnnotateState& state = *owned;
    state.document().addAnnotation(rectangleAt({0, 0, 10, 10}));

    auto ctx = AnnotationFactory::creationContext(AnnotationToolType::blur, state);
    EXPECT_EQ(ctx.canvasBounds, QRectF(0, 0, 400, 300));
    EXPECT_FALSE(ctx.highlightShape);
    EXPECT_FALSE(ctx.usesMosaicBrush);
    EXPECT_EQ(ctx.counterValue, 1);
    EXPECT_EQ(ctx.properties, state.toolStyle().annotationCreationProperties(AnnotationToolType::blur));

    // The negative width is normalised: x 50 with width -20 covers 30 to 50, hence x 30 and width
    // 20.
    state.crop().setCropRect(QRectF(50, 40, -20, 100));
    EXPECT_EQ(AnnotationFactory::creationContext(AnnotationToolType::blur, state).canvasBounds,
              QRectF(30, 40, 20, 100));

    AnnotateQuorDrawSettings quor;
    quor.mosaicMode = AnnotateQuorMosaicMode::point;
    quor.highlightShape = HighlightShape::ellipse;
    quor.save(defaults);
    state.toolStyle().setToolSurface(AnnotateToolSurface::inlineCapture);
    ctx = AnnotationFactory::creationContext(AnnotationToolType::blur, state);
    EXPECT_EQ(ctx.highlightShape, HighlightShape::ellipse);
    EXPECT_TRUE(ctx.usesMosaicBrush);
    // With the mosaic brush in use, a path of one point creates nothing, although start and end
    // lie 50 apart.
    EXPECT_FALSE(
        AnnotationFactory::createAnnotation(AnnotationToolType::blur, {0, 0}, {50, 50}, {{0, 0}}, state));
}
