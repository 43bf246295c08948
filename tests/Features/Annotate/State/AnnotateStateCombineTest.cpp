#include "AnnotateStateFixture.h"

#include "Features/Annotate/Models/MockupPreset.h"

namespace {

class CombineTest : public AnnotateStateTest {
protected:
    std::optional<QUuid> addLayer(AnnotateState& s, int w, int h) {
        return s.addImportedImage(solidImage(w, h, Qt::blue), QByteArray("bytes"));
    }
};

TEST_F(CombineTest, FirstPictureBecomesTheBaseImage) {
    AnnotateState state(defaults);
    EXPECT_FALSE(addLayer(state, 300, 200));
    EXPECT_EQ(state.sourceImageBounds(), QRectF(0, 0, 300, 200));
    EXPECT_FALSE(state.isCombineMode());
    EXPECT_EQ(state.combineImageCount(), 1);
}

TEST_F(CombineTest, SecondPictureStitchesVerticallyForTwoWideImages) {
    auto state = makeState(1000, 500);
    state->activateTool(AnnotationToolType::rectangle);
    const auto layer = addLayer(*state, 1000, 500);
    ASSERT_TRUE(layer);
    EXPECT_TRUE(state->isCombineMode());
    EXPECT_TRUE(state->showSidebar());
    EXPECT_EQ(state->selectedTool(), AnnotationToolType::selection);
    EXPECT_EQ(state->selectedAnnotationId(), layer);
    EXPECT_EQ(state->combineImageCount(), 2);
    EXPECT_EQ(state->combineResolvedDirection(), CombineImagesDirection::vertical);
    EXPECT_EQ(state->annotation(*layer)->bounds, QRectF(0, 500, 1000, 500));
    EXPECT_EQ(state->effectiveContentBounds(), QRectF(0, 0, 1000, 1000));
    EXPECT_TRUE(state->hasUnsavedChanges());

    state->setCombineGap(-5);
    EXPECT_EQ(state->combineGap(), 0);
    state->setCombineGap(20);
    EXPECT_EQ(state->annotation(*layer)->bounds, QRectF(0, 520, 1000, 500));

    // Undo removes the layer; the editor stays in combine mode with the base layer alone.
    state->undo();
    EXPECT_FALSE(state->annotation(*layer));
    EXPECT_TRUE(state->isCombineMode());
    EXPECT_TRUE(state->embeddedImageAssets().isEmpty());
}

TEST_F(CombineTest, FreeFramesSurviveAnAutomaticInterlude) {
    auto state = makeState(400, 300);
    const auto layer = *addLayer(*state, 400, 300);
    state->setCombineMode(CombineImagesMode::freeCanvas);
    const QRectF placed(700, 50, 400, 300);
    state->updateAnnotationBounds(layer, placed);
    EXPECT_EQ(state->combineContentBounds(), QRectF(0, 0, 1100, 350));

    // The direction waits in free mode, and the automatic layout uses it afterwards.
    state->setCombineDirection(CombineImagesDirection::vertical);
    EXPECT_EQ(state->annotation(layer)->bounds, placed);
    state->setCombineMode(CombineImagesMode::autoStitch);
    EXPECT_EQ(state->annotation(layer)->bounds, QRectF(0, 300, 400, 300));
    state->setCombineMode(CombineImagesMode::freeCanvas);
    EXPECT_EQ(state->annotation(layer)->bounds, placed);
}

TEST_F(CombineTest, ReorderSwapsPicturesAndUndoes) {
    auto state = makeState(400, 300);
    const auto base = state->sourceImage();
    const auto layer = *addLayer(*state, 200, 100);
    const auto assetId = state->annotation(layer)->type.as<AnnotationType::EmbeddedImage>()->assetId;
    const auto picture = state->embeddedImageAssets().value(assetId);
    state->moveCombineImage(0, 5); // out of range
    EXPECT_EQ(state->sourceImage(), base);
    state->moveCombineImage(0, 1);
    EXPECT_EQ(state->sourceImage(), picture);
    EXPECT_EQ(state->embeddedImageAssets().value(assetId), base);
    EXPECT_EQ(state->combineImageCount(), 2);
    state->undo();
    EXPECT_EQ(state->sourceImage(), base);
    EXPECT_EQ(state->embeddedImageAssets().value(assetId), picture);
}

TEST_F(CombineTest, ImportWarningAboveTheBudget) {
    auto state = makeState(100, 100);
    for (int i = 0; i < 8; ++i)
        addLayer(*state, 10, 10);
    EXPECT_FALSE(state->importWarningMessage());
    addLayer(*state, 10, 10);
    ASSERT_TRUE(state->importWarningMessage());
    EXPECT_TRUE(state->importWarningMessage()->contains(QLatin1String("9")));
    const auto warned = [&] { return logger.entries("Imported image budget warning").size(); };
    EXPECT_EQ(warned(), 1u);

    // Deleting a layer brings it back within the budget; the same state again does not log.
    state->setSelectedAnnotationId(state->annotations().last().id);
    state->deleteSelectedAnnotation();
    EXPECT_FALSE(state->importWarningMessage());
    addLayer(*state, 10, 10);
    EXPECT_EQ(warned(), 2u);
    state->setSelectedAnnotationId(add(*state, rectangleAt({0, 0, 5, 5})));
    state->deleteSelectedAnnotation();
    EXPECT_TRUE(state->importWarningMessage());
    EXPECT_EQ(warned(), 2u);
    EXPECT_EQ(state->totalEmbeddedImagePixelCount({}), 0);
    EXPECT_EQ(state->totalEmbeddedImagePixelCount({QUuid::createUuid()}), 0);
}

TEST_F(CombineTest, MockupPresetAndReset) {
    auto state = makeState();
    state->mockup().setMockupShadowIntensity(0.8);
    state->mockup().setMockupCornerRadius(20);
    const auto& hero = MockupPreset::heroShot();
    state->mockup().applyMockupPreset(hero);
    EXPECT_EQ(state->mockup().mockupRotationX(), 8);
    EXPECT_EQ(state->mockup().mockupRotationY(), -25);
    EXPECT_EQ(state->mockup().mockupRotationZ(), 2);
    EXPECT_EQ(state->mockup().mockupPerspective(), 0.25);
    EXPECT_EQ(state->mockup().mockupPadding(), 100);
    EXPECT_EQ(state->mockup().mockupShadowIntensity(), 0.8);
    EXPECT_EQ(state->mockup().mockupCornerRadius(), 20);
    EXPECT_DOUBLE_EQ(state->mockup().mockupShadowRadius(), 27.2);
    EXPECT_EQ(state->mockup().selectedMockupPresetId(), hero.id);
    EXPECT_TRUE(state->hasUnsavedChanges());
    EXPECT_DOUBLE_EQ(state->makeRenderSnapshot()->mockupShadowRadius, 27.2);

    state->mockup().resetMockup();
    EXPECT_DOUBLE_EQ(state->mockup().mockupShadowRadius(), 7.2);
    EXPECT_EQ(state->mockup().mockupShadowOffsetX(), 0);
    EXPECT_EQ(state->mockup().mockupShadowOffsetY(), 8);
    EXPECT_FALSE(state->mockup().selectedMockupPresetId());
}

} // namespace
