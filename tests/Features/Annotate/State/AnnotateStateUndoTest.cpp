/*
 * Pins down what counts as one undo step and what undo brings back. Most tests note the history
 * depth, run an interaction made of several calls, and compare the depth afterwards: a slider
 * drag, a text edit or a crop adds one step, and an interaction that changes nothing adds none.
 * The rest look at the limit of the history, at redo after a new edit, at the saved flag, and at
 * the images and selection that return with a deleted annotation.
 */
#include "AnnotateStateFixture.h"

namespace {

using UndoTest = AnnotateStateTest;

TEST_F(UndoTest, HistoryKeepsTheNewestFiftySteps) {
    auto state = makeState();
    // Ten more than the history holds, so the oldest steps must fall out while the annotations
    // they added stay in the document.
    for (int i = 0; i < 60; ++i)
        add(*state, rectangleAt({double(i), 0, 10, 10}));
    EXPECT_EQ(state->history().undoDepth(), 50);
    for (int i = 0; i < 50; ++i)
        state->history().undo();
    // The ten oldest additions can no longer be undone.
    EXPECT_EQ(state->document().annotations().size(), 10);
    EXPECT_FALSE(state->history().canUndo());
    // Cleared so that the single entry counted below comes from the undo on the empty history,
    // which is logged with depth 0 but changes nothing.
    logger.clear();
    state->history().undo();
    EXPECT_EQ(state->document().annotations().size(), 10);
    ASSERT_EQ(logger.entries("Undo").size(), 1u);
    EXPECT_EQ(logger.entries("Undo").front().context->value("stackDepth"), "0");
}

TEST_F(UndoTest, NewEditAfterUndoDropsRedo) {
    auto state = makeState();
    for (int i = 0; i < 3; ++i)
        add(*state, rectangleAt({double(i), 0, 10, 10}));
    state->history().undo();
    EXPECT_TRUE(state->history().canRedo());
    // Two annotations are left after the undo, so this makes three again and cuts off the step
    // that could have been redone.
    add(*state, rectangleAt({50, 50, 10, 10}));
    EXPECT_FALSE(state->history().canRedo());
    EXPECT_EQ(state->history().redoDepth(), 0);
    // With nothing to redo this must do nothing; a leftover step would change the count of three.
    state->history().redo();
    EXPECT_EQ(state->document().annotations().size(), 3);
}

TEST_F(UndoTest, UndoAndRedoAfterASaveMarkTheDocumentChanged) {
    auto state = makeState();
    add(*state, rectangleAt({0, 0, 10, 10}));
    state->document().markAsSaved();
    state->history().undo();
    // The saved file shows the rectangle, the document does not: sharing must render again.
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    // Saved again, so that the flag seen after the redo comes from the redo and not from the undo
    // before it.
    state->document().markAsSaved();
    state->history().redo();
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    EXPECT_TRUE(state->history().canUndo());
    EXPECT_FALSE(state->history().canRedo());
}

TEST_F(UndoTest, UndoOfDeleteBringsBackImageAndSelection) {
    auto state = makeState();
    const auto imageId =
        state->addEmbeddedImage(solidImage(20, 20, Qt::blue), QByteArray("bytes"), {5, 5, 20, 20});
    state->document().setSelectedAnnotationIds({imageId});
    state->deleteSelectedAnnotation();
    EXPECT_TRUE(state->document().annotations().isEmpty());
    // The image data leaves with its last annotation, so the undo step has to hold the asset as
    // well as the annotation.
    EXPECT_TRUE(state->document().embeddedImageAssets().isEmpty());
    state->history().undo();
    ASSERT_EQ(state->document().annotations().size(), 1);
    EXPECT_EQ(state->document().embeddedImageAssets().size(), 1);
    EXPECT_EQ(state->document().selectedAnnotationId(), imageId);
}

TEST_F(UndoTest, SliderDragIsOneStepAndAnUnchangedDragNone) {
    auto state = makeState();
    QSet<QUuid> ids;
    for (int i = 0; i < 3; ++i)
        ids.insert(add(*state, rectangleAt({i * 20.0, 0, 10, 10})));
    state->document().setSelectedAnnotationIds(ids);
    const auto depth = state->history().undoDepth();

    // Between the two flags the updates belong to one drag, so four widths on three rectangles
    // must cost one step.
    state->setQuickPropertiesControlEditing(true);
    for (double w : {4.0, 6.0, 9.0, 12.0})
        EXPECT_TRUE(state->updateQuickSelectionProperties({.strokeWidth = w}, true));
    state->setQuickPropertiesControlEditing(false);
    EXPECT_EQ(state->history().undoDepth(), depth + 1);
    state->history().undo();
    // One undo returns to the width before the drag, 3, and not to a value in between such as 9.
    for (const auto& item : state->document().annotations())
        EXPECT_EQ(item.properties.strokeWidth, 3);

    state->setQuickPropertiesControlEditing(true);
    // 3 is the width the rectangles already have, so the drag changes nothing and must leave the
    // depth alone.
    state->updateQuickSelectionProperties({.strokeWidth = 3}, true);
    state->setQuickPropertiesControlEditing(false);
    EXPECT_EQ(state->history().undoDepth(), depth);
}

TEST_F(UndoTest, OneInPlaceTextEditIsOneStep) {
    auto state = makeState();
    const auto id = add(*state, textAt({10, 10, 100, 30}, "abc"));
    const auto depth = state->history().undoDepth();

    // Opening and closing the editor without typing is not an edit.
    state->textEditing().beginTextEditing(id, true);
    state->textEditing().commitTextEditing();
    EXPECT_EQ(state->history().undoDepth(), depth);

    state->textEditing().beginTextEditing(id, true);
    state->textEditing().updateAnnotationText(id, "abcd");
    // Passing through the original text in the middle of typing must neither close the step nor
    // open a second one.
    state->textEditing().updateAnnotationText(id, "abc");
    state->textEditing().updateAnnotationText(id, "abcde");
    EXPECT_EQ(state->history().undoDepth(), depth + 1);
    // Undo while typing commits first, then returns to the text from before editing.
    state->history().undo();
    // The edit session has ended, and undo leads to "abc" rather than to "abcd" or another typed
    // state.
    EXPECT_FALSE(state->textEditing().editingTextAnnotationId());
    EXPECT_EQ(state->document().annotation(id)->type.as<AnnotationType::Text>()->text, "abc");
}

TEST_F(UndoTest, CommitTrimsTextAndDropsABlankOne) {
    auto state = makeState();
    const auto id = add(*state, textAt({10, 10, 100, 30}, "  two words \n"));
    state->document().setSelectedAnnotationIds({id});
    state->textEditing().beginTextEditing(id, true);
    state->textEditing().commitTextEditing();
    // Blanks and the line break go at both ends, while the space between the words stays.
    EXPECT_EQ(state->document().annotation(id)->type.as<AnnotationType::Text>()->text, "two words");

    // Trimming leaves nothing of this text, so the commit removes the annotation, and the
    // selection must not keep its id.
    const auto blank = add(*state, textAt({10, 100, 100, 30}, "   "));
    state->document().setSelectedAnnotationIds({blank});
    state->textEditing().beginTextEditing(blank, true);
    state->textEditing().commitTextEditing();
    EXPECT_FALSE(state->document().annotation(blank));
    EXPECT_TRUE(state->document().selectedAnnotationIds().isEmpty());
}

} // namespace

// The alias UndoTest is visible here although it is declared in the unnamed namespace above. The
// class that TEST_F makes for this test lies in the global namespace, so its name must be unique
// in the test program.
TEST_F(UndoTest, AppliedCropIsOneStepThatKeepsTheEditsBeforeIt) {
    auto state = makeState(400, 300);
    const auto first = add(*state, rectangleAt({10, 10, 40, 40}));
    const auto depth = state->history().undoDepth();

    state->beginCropInteraction();
    state->crop().updateCropRect({50, 50, 200, 100});
    state->confirmCropInteraction();
    ASSERT_EQ(state->crop().cropRect(), QRectF(50, 50, 200, 100));
    // Entering the crop, changing the rectangle and confirming add one step together.
    EXPECT_EQ(state->history().undoDepth(), depth + 1);

    state->history().undo();
    // No value means that the whole image is shown; the rectangle added before the crop must
    // survive this undo.
    EXPECT_EQ(state->crop().cropRect(), std::nullopt);
    ASSERT_EQ(state->document().annotations().size(), 1);
    EXPECT_EQ(state->document().annotations().front().id, first);
    state->history().redo();
    EXPECT_EQ(state->crop().cropRect(), QRectF(50, 50, 200, 100));

    // A second crop steps back to the first one, not to the whole image.
    state->beginCropInteraction();
    state->crop().updateCropRect({60, 60, 100, 50});
    state->confirmCropInteraction();
    state->history().undo();
    // The step holds the crop from before the interaction began, so the first crop returns, at 200
    // × 100.
    EXPECT_EQ(state->crop().cropRect(), QRectF(50, 50, 200, 100));

    // Confirming an unchanged crop records nothing.
    const auto unchanged = state->history().undoDepth();
    state->beginCropInteraction();
    state->confirmCropInteraction();
    EXPECT_EQ(state->history().undoDepth(), unchanged);
}
