/*
 * Exercises edits to annotations that are already in the document: properties, bounds, blur type,
 * watermark text, selection, and copy, paste and duplicate. Edits name the annotation by id and
 * the tests read it back from the document, because the local item is a separate copy that keeps
 * its old values. Undo depth and the unsaved mark show whether an edit counted as a change. Both
 * are taken after the setup, since adding items moves them too.
 */
#include "AnnotateStateFixture.h"

namespace {

using EditsTest = AnnotateStateTest;

TEST_F(EditsTest, PropertyEditsClampAndSkipUnchangedValues) {
    auto state = makeState();
    auto r = rectangleAt({0, 0, 50, 50});
    r.properties.opacity = 0.65;
    add(*state, r);
    state->document().markAsSaved();
    const auto depth = state->history().undoDepth();
    // The limit is applied before the comparison. The request for 0.9 ends at the 0.65 the
    // rectangle already has, so there is neither an undo step nor an unsaved change.
    state->updateAnnotationProperties(r.id, {.opacity = 0.9}, true);
    EXPECT_EQ(state->history().undoDepth(), depth);
    EXPECT_FALSE(state->document().hasUnsavedChanges());

    AnnotationItem counter{QUuid::createUuid(), AnnotationType::Counter{1}, {100, 100, 28, 28}, {}};
    add(*state, counter);
    // The width is held at 20, and the counter's box follows it: the 28 wide box at 100 has its
    // centre at 114, and the new box of 92 keeps that centre, running from 68 to 160.
    state->updateAnnotationProperties(counter.id, {.strokeWidth = 50}, true);
    const auto c = *state->document().annotation(counter.id);
    EXPECT_EQ(c.properties.strokeWidth, 20);
    EXPECT_EQ(c.bounds, QRectF(114 - 46, 114 - 46, 92, 92));
}

TEST_F(EditsTest, FilledRectangleColoursMoveTogether) {
    auto state = makeState();
    AnnotationItem filled{QUuid::createUuid(), AnnotationType::FilledRectangle{}, {0, 0, 40, 40}, {}};
    add(*state, filled);
    // Stroke and fill act as one colour on this type, so an edit that names one of them must write
    // both, whichever it is.
    state->updateAnnotationProperties(filled.id, {.strokeColor = QColor(Qt::green)}, false);
    EXPECT_EQ(state->document().annotation(filled.id)->properties.fillColor, QColor(Qt::green));
    state->updateAnnotationProperties(filled.id, {.fillColor = QColor(Qt::blue)}, false);
    EXPECT_EQ(state->document().annotation(filled.id)->properties.strokeColor, QColor(Qt::blue));
}

TEST_F(EditsTest, SpotlightOpacityRedrawsEverythingOtherEditsTheirRegion) {
    auto state = makeState();
    AnnotationItem spot{QUuid::createUuid(), AnnotationType::Spotlight{}, {0, 0, 40, 40}, {}};
    add(*state, spot);
    // Adding the spotlight may already have asked for a full redraw. Clearing the flag makes the
    // next check speak for the edit alone.
    state->document().clearPendingFullCanvasInvalidation();
    state->updateAnnotationProperties(spot.id, {.spotlightOpacity = 0.7}, false);
    EXPECT_TRUE(state->document().pendingFullCanvasInvalidation());
    EXPECT_TRUE(state->document().takePendingPropertyEditRects().isEmpty());
    state->document().clearPendingFullCanvasInvalidation();
    // The other path: one region is queued and the full redraw flag stays down. An edit takes one
    // path or the other, not both.
    state->updateAnnotationProperties(spot.id, {.strokeColor = QColor(Qt::green)}, false);
    EXPECT_FALSE(state->document().pendingFullCanvasInvalidation());
    EXPECT_EQ(state->document().takePendingPropertyEditRects().size(), 1);
}

TEST_F(EditsTest, BlurTypeAndWatermarkTextChangesAreRecorded) {
    auto state = makeState();
    AnnotationItem blur{QUuid::createUuid(), AnnotationType::Blur{BlurType::pixelated}, {0, 0, 40, 40}, {}};
    AnnotationItem mark{QUuid::createUuid(), AnnotationType::Watermark{"a"}, {0, 0, 40, 40}, {}};
    add(*state, blur);
    add(*state, mark);
    state->document().markAsSaved();
    const auto depth = state->history().undoDepth();
    // Setting the type it already has is no edit and must leave the history alone.
    state->updateBlurType(blur.id, BlurType::pixelated);
    EXPECT_EQ(state->history().undoDepth(), depth);
    state->updateBlurType(blur.id, BlurType::gaussian);
    state->updateWatermarkText(mark.id, "b");
    EXPECT_EQ(state->history().undoDepth(), depth + 2);
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    // The last step is undone first, so the watermark text goes back before the blur type does.
    state->history().undo();
    state->history().undo();
    EXPECT_EQ(state->document().annotation(blur.id)->type.as<AnnotationType::Blur>()->type,
              BlurType::pixelated);
}

TEST_F(EditsTest, QuickTargetsLeaveOutASingleEmbeddedImage) {
    auto state = makeState();
    const auto a = state->addEmbeddedImage(solidImage(4, 4), {}, {0, 0, 4, 4});
    state->document().setSelectedAnnotationIds({a});
    // A single selected image leaves no target, which the call reports by returning false.
    EXPECT_FALSE(state->updateQuickSelectionProperties({.opacity = 0.3}, true));
    const auto b = state->addEmbeddedImage(solidImage(4, 4), {}, {10, 0, 4, 4});
    // The rule hangs on the selection, not on the type: as soon as two images are selected, both
    // are targets.
    state->document().setSelectedAnnotationIds({a, b});
    EXPECT_EQ(state->quickPropertiesSelectionTargets().size(), 2);
}

TEST_F(EditsTest, RubberBandSelectsTouchedAnnotationsAndAnEmptyOneClears) {
    auto state = makeState();
    const auto a = add(*state, rectangleAt({0, 0, 50, 50}));
    add(*state, rectangleAt({200, 200, 50, 50}));
    // The band covers 40 to 60 and the first rectangle ends at 50, so a partial overlap is enough.
    // The second one starts at 200 and stays out.
    const auto hit = state->selectAnnotations({40, 40, 20, 20});
    ASSERT_EQ(hit.size(), 1);
    EXPECT_EQ(state->document().selectedAnnotationId(), a);
    state->textEditing().beginTextEditing(a, false);
    // Zero width makes the band empty even though it lies on the rectangle. It selects nothing,
    // clears the old selection and ends text editing.
    EXPECT_TRUE(state->selectAnnotations({40, 40, 0, 20}).isEmpty());
    EXPECT_TRUE(state->document().selectedAnnotationIds().isEmpty());
    EXPECT_FALSE(state->textEditing().editingTextAnnotationId());
}

TEST_F(EditsTest, HandWidenedTextStopsAutoSizing) {
    auto state = makeState();
    const auto id = add(*state, textAt({10, 10, 100, 30}, "x"));
    state->textEditing().useAutomaticTextWidth(id);
    // A change of 0.4 is too small to count as widening by hand, so the text keeps sizing itself.
    state->updateAnnotationBounds(id, {10, 10, 100.4, 30});
    EXPECT_TRUE(state->textEditing().isAutoSizingText(id));
    // Now a full point wider than the 100.4 set before, which does count.
    state->updateAnnotationBounds(id, {10, 10, 101.4, 30});
    EXPECT_FALSE(state->textEditing().isAutoSizingText(id));
}

TEST_F(EditsTest, StraightArrowIsNeverBent) {
    auto state = makeState();
    AnnotationItem arrow{QUuid::createUuid(), AnnotationType::Arrow{ArrowGeometry({0, 0}, {100, 0})}, {}, {}};
    add(*state, arrow);
    const auto before = *state->document().annotation(arrow.id);
    // The point is 40 off the arrow's line, so a bend would show in the geometry that sameItem
    // compares through the type.
    state->updateArrowControlPoint(arrow.id, {50, 40});
    EXPECT_TRUE(sameItem(before, *state->document().annotation(arrow.id)));
}

TEST_F(EditsTest, CounterNumbersFollowTheHighest) {
    auto state = makeState();
    EXPECT_EQ(state->document().nextCounterValue(), 1);
    // The gap tells the possible rules apart: highest plus one is 6, while count plus one would be
    // 4 and the first free number 3.
    for (qint64 n : {1, 2, 5})
        add(*state, {QUuid::createUuid(), AnnotationType::Counter{n}, {0, 0, 24, 24}, {}});
    EXPECT_EQ(state->document().nextCounterValue(), 6);
}

TEST_F(EditsTest, ClipboardPastePlacement) {
    struct Case {
        const char* name;
        std::optional<QPointF> pointer;
        // Centres after three pastes in a row from one copy. Each paste steps 10 right and 10
        // down, y pointing up: 125 + 10 = 135 and 125 - 10 = 115. With a pointer the first paste
        // lands on it and the steps start from there.
        QList<QPointF> expectedCentres;
    };
    // The copied rectangle is centred at (125, 125).
    const Case cases[] = {
        {"without pointer", std::nullopt, {{135, 115}, {145, 105}, {155, 95}}},
        {"under the pointer", QPointF(400, 300), {{400, 300}, {410, 290}, {420, 280}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state and a new copy per case keep the steps of one case out of the next.
        auto state = makeState();
        const auto id = add(*state, rectangleAt({100, 100, 50, 50}));
        state->document().setSelectedAnnotationIds({id});
        ASSERT_TRUE(state->copySelectedAnnotations());
        state->document().setCanvasMouseLocation(c.pointer);
        for (const auto& centre : c.expectedCentres) {
            ASSERT_TRUE(state->pasteAnnotationsFromClipboard());
            EXPECT_EQ(state->document().annotations().last().bounds.center(), centre);
            EXPECT_EQ(state->document().selectedAnnotationId(), state->document().annotations().last().id);
        }
    }
}

TEST_F(EditsTest, PasteStaysInsideTheImage) {
    auto state = makeState(400, 300);
    const auto wide = add(*state, rectangleAt({-10, 100, 500, 20}));
    const auto edge = add(*state, rectangleAt({340, 100, 50, 20}));
    // Wider than the image: no horizontal step at all.
    state->document().setSelectedAnnotationIds({wide});
    ASSERT_TRUE(state->duplicateSelectedAnnotations());
    EXPECT_EQ(state->document().annotations().last().bounds.x(), -10);
    // Near the right edge: the step stops where the selection chrome meets the edge.
    state->document().setSelectedAnnotationIds({edge});
    ASSERT_TRUE(state->duplicateSelectedAnnotations());
    // The bounds end at 390, so a full step of 10 would put them at 400 and the selection bounds
    // beyond it. The horizontal step is cut short, while y takes its full step from 100 to 90.
    EXPECT_DOUBLE_EQ(state->document().annotations().last().selectionBounds().right(), 400);
    EXPECT_EQ(state->document().annotations().last().bounds.y(), 90);
}

TEST_F(EditsTest, ClipboardRefusesWhileEditingOrEmpty) {
    auto state = makeState();
    EXPECT_FALSE(state->copySelectedAnnotations());
    EXPECT_FALSE(state->pasteAnnotationsFromClipboard());
    const auto id = add(*state, textAt({0, 0, 50, 20}, "t"));
    state->document().setSelectedAnnotationIds({id});
    // An item is selected, so the refusals below come from the running text edit and not from a
    // lack of something to copy.
    state->textEditing().beginTextEditing(id, false);
    EXPECT_FALSE(state->copySelectedAnnotations());
    EXPECT_FALSE(state->duplicateSelectedAnnotations());
}

TEST_F(EditsTest, PastedEmbeddedImageGetsItsOwnAsset) {
    auto state = makeState();
    const auto id = state->addEmbeddedImage(solidImage(8, 8, Qt::green), {}, {0, 0, 8, 8});
    state->document().setSelectedAnnotationIds({id});
    ASSERT_TRUE(state->copySelectedAnnotations());
    ASSERT_TRUE(state->pasteAnnotationsFromClipboard());
    EXPECT_EQ(state->document().embeddedImageAssets().size(), 2);
    // The paste is appended, so the first annotation is the original and the last one the copy.
    const auto* original = state->document().annotations().first().type.as<AnnotationType::EmbeddedImage>();
    const auto* copy = state->document().annotations().last().type.as<AnnotationType::EmbeddedImage>();
    EXPECT_NE(original->assetId, copy->assetId);
}

} // namespace
