/*
 * Follows whole editing sessions: edits on an image, a stored snapshot, a restore into a new
 * editor, and the loading or replacing of the image underneath. The expected annotations are built
 * independently with the same helpers and turned by the static rotation function, then compared
 * with what the state holds. The last tests open a small preview in place of the real picture and
 * supply the full one through a callback, which the state asks for when an export or a rotation
 * needs real pixels. They check that the swap happens once, keeps edits in place, and that a
 * failed load exports nothing.
 */
#include "AnnotateStateFixture.h"
#include "Features/Annotate/Services/AnnotateExporter.h"

namespace {

using SessionTest = AnnotateStateTest;

// A scripted edit session that ends in a stored snapshot and a restore into a new editor.
TEST_F(SessionTest, ScriptedSessionRestoresTheExpectedDocument) {
    auto state = makeState(800, 600);
    const auto box = add(*state, rectangleAt({100, 100, 200, 100}));
    const auto note = add(*state, textAt({400, 400, 150, 40}, "note"));
    const ArrowGeometry pointer({500, 100}, {700, 200});
    auto arrowItem = rectangleAt(pointer.bounds());
    arrowItem.type = AnnotationType::Arrow{pointer};
    const auto arrow = add(*state, arrowItem);
    state->document().setSelectedAnnotationIds({box});
    // Moves just the selected box, from (100, 100) to (110, 95); the note and the arrow stay.
    state->nudgeSelectedAnnotation(10, -5);
    // Restyled through the quick-properties bar: a slider drag, then a colour.
    state->setQuickPropertiesControlEditing(true);
    // The three values stand for one drag between the two editing flags, and the last one, 6, is
    // what the expected box must carry.
    for (const double width : {4.0, 5.0, 6.0})
        state->quickStrokeWidthBinding().setValue(width);
    state->setQuickPropertiesControlEditing(false);
    state->quickStrokeColorBinding().setValue(QColor(Qt::blue));
    // The arrow type goes to the selected annotation, so the selection has to move from the box to
    // the arrow first.
    state->document().setSelectedAnnotationIds({arrow});
    state->setActiveArrowType(ArrowType::classic);
    state->beginCropInteraction();
    // The crop is set before the turn so that the rotation has to carry it along as well.
    state->crop().updateCropRect({50, 50, 600, 500});
    state->applyCrop();
    state->restoreContextAfterCropInteraction();
    state->rotateImage(true);
    // Undo and redo of the turn must land in exactly the turned state, since everything below is
    // compared after the rotation.
    state->history().undo();
    state->history().redo();
    AnnotationCanvasEffects effects;
    effects.padding = 24;
    effects.cornerRadius = 8;
    state->canvasEffects().setCanvasEffects(effects);

    // Expected: the rectangle moved and restyled, then everything turned clockwise in 800 × 600.
    auto expectedBox = rectangleAt({110, 95, 200, 100});
    // The helper gives each item its own id, so the id of the added annotation is copied in before
    // comparing.
    expectedBox.id = box;
    expectedBox.properties.strokeWidth = 6;
    expectedBox.properties.strokeColor = Qt::blue;
    // The turn comes last, as in the session; its size argument is the image before the turn, 800
    // × 600.
    expectedBox = AnnotateState::rotateAnnotation(expectedBox, {800, 600}, true);
    auto expectedNote = textAt({400, 400, 150, 40}, "note");
    expectedNote.id = note;
    expectedNote = AnnotateState::rotateAnnotation(expectedNote, {800, 600}, true);
    auto expectedArrow = arrowItem;
    expectedArrow.type = AnnotationType::Arrow{pointer.withArrowType(ArrowType::classic)};
    expectedArrow = AnnotateState::rotateAnnotation(expectedArrow, {800, 600}, true);
    ASSERT_TRUE(sameDocument(state->document().annotations(), {expectedBox, expectedNote, expectedArrow}));
    // A clockwise turn maps x to the old y and y to the old width minus the right edge: x = 50, y
    // = 800 - 50 - 600 = 150, with width and height swapped to 500 × 600.
    EXPECT_EQ(state->crop().cropRect(), QRectF(50, 150, 500, 600));
    EXPECT_EQ(state->sourceImage()->size(), QSize(600, 800));

    const auto session = state->sessionSnapshot(QByteArray("original"));
    // The new editor starts from the image that is already turned, so restoring must take the
    // stored annotations and crop as they are and not turn them again.
    AnnotateState restored(state->sourceImage(), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           false, defaults);
    restored.restoreSession(session);
    EXPECT_TRUE(sameDocument(restored.document().annotations(), state->document().annotations()));
    EXPECT_EQ(restored.crop().cropRect(), state->crop().cropRect());
    EXPECT_EQ(restored.canvasEffects().canvasEffectsSnapshot(), effects);
    // A restore is not an edit: the editor opens with nothing to save.
    EXPECT_FALSE(restored.document().hasUnsavedChanges());
    EXPECT_EQ(session.sourceLogicalSize, QSizeF(600, 800));
}

TEST_F(SessionTest, LoadingAnImageResetsTheDocument) {
    AnnotateState state(defaults);
    EXPECT_EQ(state.dragToAppPreparationState(), AnnotateState::DragToAppPreparationState::unavailable);
    state.loadImage(solidImage(300, 200), std::nullopt);
    // An image without a file has to be prepared before it can be dragged out; the load with a
    // file URL further down goes straight to ready.
    EXPECT_EQ(state.dragToAppPreparationState(), AnnotateState::DragToAppPreparationState::preparing);
    // Leaves an annotation and an undo step behind, so the second load has something to clear.
    add(state, rectangleAt({0, 0, 10, 10}));
    state.loadImage(solidImage(300, 200), QUrl::fromLocalFile("/tmp/a.png"));
    EXPECT_TRUE(state.document().annotations().isEmpty());
    EXPECT_FALSE(state.history().canUndo());
    EXPECT_FALSE(state.document().hasUnsavedChanges());
    EXPECT_EQ(state.dragToAppPreparationState(), AnnotateState::DragToAppPreparationState::ready);
}

TEST_F(SessionTest, ReplacingTheImageKeepsAnnotationsAndHistory) {
    auto state = makeState();
    const auto id = add(*state, rectangleAt({10, 10, 20, 20}));
    // The replacement arrives with a crop in progress, and the checks below show that it ends the
    // crop and goes back to the selection tool.
    state->beginCropInteraction();
    // The offset moves annotations with the picture: 10 + 5 = 15 on both axes, with the size
    // untouched.
    state->replaceSourceImagePreservingAnnotations(solidImage(100, 100), {5, 5});
    EXPECT_EQ(state->document().annotation(id)->bounds, QRectF(15, 15, 20, 20));
    EXPECT_EQ(state->toolStyle().selectedTool(), AnnotationToolType::selection);
    EXPECT_FALSE(state->crop().cropRect());
    EXPECT_TRUE(state->history().canUndo());
}

TEST_F(SessionTest, SnapshotsOfCutoutEmbeddedImagesAndCombine) {
    auto state = makeState(100, 100);
    EXPECT_FALSE(state->imageTasks().cutoutSnapshot().isApplied);
    EXPECT_FALSE(state->combineSessionSnapshot());
    const auto used = state->addEmbeddedImage(solidImage(4, 4), QByteArray("raw"), {0, 0, 4, 4});
    const auto unused = state->addEmbeddedImage(solidImage(4, 4), {}, {0, 0, 4, 4});
    // The image is deleted so that its asset no longer belongs to an annotation; the snapshot must
    // then hold one asset, not two.
    state->document().setSelectedAnnotationIds({unused});
    state->deleteSelectedAnnotation();
    const auto data = state->embeddedImageAssetsSnapshotData();
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data.begin().value(), QByteArray("raw")); // the import bytes, not a re-encoding
    Q_UNUSED(used);

    // The stored flag says applied, but the bytes do not decode, so the cut-out stays off.
    state->restoreBackgroundCutout(true, QByteArray("not an image"), false, std::nullopt);
    EXPECT_FALSE(state->imageTasks().isCutoutApplied());
    // A stored gap of -4 comes back as 0, and restoring a combine session also opens the sidebar.
    state->restoreCombineSession({CombineImagesMode::freeCanvas, CombineImagesDirection::vertical, -4, {}});
    ASSERT_TRUE(state->combineSessionSnapshot());
    EXPECT_EQ(state->combineSessionSnapshot()->gap, 0);
    EXPECT_TRUE(state->viewport().showSidebar());
    AnnotateState empty(defaults);
    // Without an image there is nothing to combine, so the restore leaves combine mode off.
    empty.restoreCombineSession({});
    EXPECT_FALSE(empty.combine().isCombineMode());
}

TEST_F(SessionTest, RenderSnapshotCarriesTheAppliedCutout) {
    auto state = makeState(50, 50);
    const auto cutout = solidImage(50, 50, Qt::transparent);
    state->imageTasks().setCutoutImage(cutout);
    state->imageTasks().setCutoutApplied(true);
    const auto snapshot = state->makeRenderSnapshot();
    ASSERT_TRUE(snapshot);
    // Rendering takes the cut-out in place of the base image while it is applied.
    EXPECT_EQ(snapshot->sourceImage, cutout);
    EXPECT_TRUE(state->imageTasks().cutoutSnapshot().isApplied);
    EXPECT_FALSE(AnnotateState(defaults).makeRenderSnapshot());
}

} // namespace

namespace {

// A preview at a quarter of the pixels with the picture's point size, and the picture it stands for.
struct PreviewedPicture {
    SharedImage preview;
    SharedImage full;
};
// 200 × 150 pixels at a ratio of 0.25 measure 200 / 0.25 = 800 by 150 / 0.25 = 600 points, the
// same as the full picture, so annotation coordinates need no scaling at the swap.
PreviewedPicture previewed() {
    QImage preview(200, 150, QImage::Format_RGB32);
    preview.fill(Qt::gray);
    preview.setDevicePixelRatio(0.25);
    return {std::make_shared<const QImage>(std::move(preview)), solidImage(800, 600, Qt::white)};
}

// An annotation drawn on the preview lands on the picture where it was drawn; the swap changes
// nothing else (history, unsaved state), and an export made before the swap waits for it.
TEST_F(SessionTest, EditsOnAPreviewLandOnTheFullPicture) {
    const auto [preview, full] = previewed();
    AnnotateState state(preview, QUrl::fromLocalFile(home.filePath("big.png")), std::nullopt, std::nullopt,
                        std::nullopt, false, defaults);
    int waits = 0;
    // The callback counts its calls and keeps its own copy of the picture handle.
    state.setAwaitedFullImage([&, full = full] {
        ++waits;
        return full;
    });
    EXPECT_EQ(state.sourceImageBounds(), QRectF(0, 0, 800, 600));
    // Placed symmetric about the middle row: the same rows with y up or down.
    const auto box = add(state, rectangleAt({100, 250, 200, 100}));
    EXPECT_TRUE(state.isAwaitingFullImage());
    // Passing false asks for a view, which must not wait for the full picture; the call without an
    // argument below does wait.
    EXPECT_TRUE(state.makeRenderSnapshot(false)->sourceImage == preview) << "a view draws the preview";
    EXPECT_EQ(waits, 0);

    const auto snapshot = state.makeRenderSnapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(snapshot->sourceImage, full);
    EXPECT_EQ(state.sourceImage(), full);
    EXPECT_FALSE(state.isAwaitingFullImage());
    EXPECT_EQ(state.document().annotation(box)->bounds, QRectF(100, 250, 200, 100));
    const auto rendered = AnnotateExporter::renderFinalImage(*snapshot);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(rendered->size(), QSize(800, 600));
    // Column 100 is the left edge and row 300 the middle of the box, so this samples the red
    // stroke. The full picture is white, where green would be 255.
    EXPECT_EQ(rendered->pixelColor(100, 300).red(), 255);
    EXPECT_LT(rendered->pixelColor(100, 300).green(), 60) << "the rectangle's edge, where it was drawn";
    EXPECT_TRUE(state.document().hasUnsavedChanges());

    // The decode's own arrival later is no second swap; undo keeps the picture.
    state.adoptFullImage(solidImage(800, 600, Qt::black));
    EXPECT_EQ(state.sourceImage(), full);
    state.history().undo();
    EXPECT_TRUE(state.document().annotations().isEmpty());
    EXPECT_EQ(state.sourceImage(), full);
}

// A picture that never decodes is reported once; nothing is exported or turned from the preview.
TEST_F(SessionTest, AFailedFullPictureExportsNothing) {
    const auto [preview, full] = previewed();
    AnnotateState state(preview, QUrl::fromLocalFile(home.filePath("big.png")), std::nullopt, std::nullopt,
                        std::nullopt, false, defaults);
    state.setAwaitedFullImage([] { return SharedImage(); });
    int failures = 0;
    QObject::connect(&state, &AnnotateState::fullImageFailed, [&] { ++failures; });
    // The turn needs the full picture, gets an empty one, reports the failure and leaves the
    // preview as it was.
    state.rotateImage(true);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(state.sourceImage(), preview) << "not turned";
    // The second request also comes back without a result, but the failure signal is not sent
    // again.
    EXPECT_FALSE(state.makeRenderSnapshot());
    EXPECT_EQ(failures, 1);
}

} // namespace
