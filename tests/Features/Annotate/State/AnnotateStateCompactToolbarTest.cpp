/*
 * Drives an AnnotateState through the setters and queries behind its compact toolbar and checks
 * where a value lands: on the selected annotation, in the tool style's settings, or in the stored
 * defaults. A typical test makes a state, adds and selects items, calls a setter and compares the
 * undo depth before and after. The depth has to be read after the selection is made, because
 * adding an item records a checkpoint of its own. Stored values are read back through the same
 * defaults object that makeState hands to the state.
 */
#include "AnnotateStateFixture.h"

namespace {

using Kind = AnnotateQuorPropertiesKind;

// Red stroke and transparent fill are the known start for the colour tests. Each call makes a new
// id, while copies of one returned item share it, so a test can look up its local item in the
// document by id.
AnnotationItem itemOf(AnnotationType type, const QRectF& bounds = {10, 10, 100, 40}) {
    AnnotationProperties p;
    p.strokeColor = QColor(255, 59, 48);
    p.fillColor = Qt::transparent;
    return {QUuid::createUuid(), std::move(type), bounds, p};
}

class CompactToolbarTest : public AnnotateStateTest {
protected:
    // Each add takes a checkpoint, so selecting two items this way raises the undo depth by two.
    // The selection itself is set in one go once all ids exist.
    void select(AnnotateState& s, std::initializer_list<AnnotationItem> items) {
        QSet<QUuid> ids;
        for (const auto& i : items)
            ids.insert(add(s, i));
        s.document().setSelectedAnnotationIds(ids);
    }
    // Loads anew on each call, so it shows what has been written to the defaults and not what a
    // state still holds in memory.
    AnnotateQuorDrawSettings stored() { return AnnotateQuorDrawSettings::load(defaults); }
};

TEST_F(CompactToolbarTest, PropertyGroup) {
    auto state = makeState();
    // With nothing on the canvas the active tool decides the group: blur gives mosaic, counter
    // gives none.
    state->activateTool(AnnotationToolType::blur);
    EXPECT_EQ(state->quorPropertiesKind(), Kind::mosaic);
    state->activateTool(AnnotationToolType::counter);
    EXPECT_FALSE(state->quorPropertiesKind());

    auto tagLike = itemOf(AnnotationType::Text{"t"});
    tagLike.properties.textPresentation = TextPresentation::tag;
    // Presentation alone does not make a tag. Until a tail target is set, the item still counts as
    // text.
    EXPECT_EQ(quorPropertiesKind(tagLike), Kind::text);
    tagLike.properties.calloutTailTarget = QPointF(0, 0);
    EXPECT_EQ(quorPropertiesKind(tagLike), Kind::tag);

    struct Case {
        std::vector<AnnotationType> types;
        std::optional<Kind> kind;
    };
    // Members of one group may differ in type, as rectangle and line are both shape. Types that do
    // not share a group give none.
    const Case cases[] = {
        {{AnnotationType::Rectangle{}, AnnotationType::Line{{0, 0}, {5, 5}}}, Kind::shape},
        {{AnnotationType::Rectangle{}, AnnotationType::Text{"a"}}, std::nullopt},
        {{AnnotationType::Counter{1}, AnnotationType::Spotlight{}}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto s = makeState();
        QSet<QUuid> ids;
        for (const auto& t : c.types)
            ids.insert(add(*s, itemOf(t)));
        s->document().setSelectedAnnotationIds(ids);
        EXPECT_EQ(s->quorPropertiesKind(), c.kind);
        // Mockup mode must hide the group whatever is selected, even in the first case, which gave
        // shape a line earlier.
        s->viewport().setEditorMode(AnnotateState::EditorMode::mockup);
        EXPECT_FALSE(s->quorPropertiesKind());
    }
}

TEST_F(CompactToolbarTest, FontSizeAlreadyMetRecordsNothingButPersists) {
    auto state = makeState();
    auto text = itemOf(AnnotationType::Text{"abc"});
    // Equal to the size set first below, so that call finds nothing to change in the text and adds
    // no undo step, yet 18 still goes into the settings and the defaults.
    text.properties.fontSize = 18;
    select(*state, {text});
    const auto depth = state->history().undoDepth();
    state->setQuorFontSize(18);
    EXPECT_EQ(state->history().undoDepth(), depth);
    EXPECT_EQ(state->toolStyle().quorDrawSettings().fontSize, 18);
    EXPECT_EQ(stored().fontSize, 18);
    // 24 differs from the text's 18, so this call does change the annotation and costs one step.
    state->setQuorFontSize(24);
    EXPECT_EQ(state->history().undoDepth(), depth + 1);
    EXPECT_EQ(state->document().annotation(text.id)->properties.fontSize, 24);
}

TEST_F(CompactToolbarTest, ColourOfBubbleTextsIsOneStep) {
    auto state = makeState();
    auto label = itemOf(AnnotationType::Text{"a"});
    label.properties.textPresentation = TextPresentation::label;
    label.properties.fillColor = QColor(255, 59, 48);
    auto tag = itemOf(AnnotationType::Text{"b"});
    tag.properties.textPresentation = TextPresentation::tag;
    tag.properties.calloutTailTarget = QPointF(5, 5);
    select(*state, {label, tag});
    // A text and a tag are two kinds: the group is none and no text changes.
    EXPECT_FALSE(state->quorPropertiesKind());

    auto one = makeState();
    select(*one, {label});
    const auto depth = one->history().undoDepth();
    // On a label the chosen colour goes to the fill and the stroke turns dark. Reading the colour
    // back must therefore look at the fill, or yellow would not be recognised.
    one->setQuorColor(AnnotateQuorColor::yellow);
    EXPECT_EQ(one->history().undoDepth(), depth + 1);
    const auto p = one->document().annotation(label.id)->properties;
    EXPECT_EQ(p.fillColor, color(AnnotateQuorColor::yellow));
    EXPECT_EQ(p.strokeColor, QColor(31, 35, 41));
    EXPECT_EQ(one->quorColor(), AnnotateQuorColor::yellow);
}

TEST_F(CompactToolbarTest, ColourWithBlurOnlyChangesTheSettings) {
    auto state = makeState();
    const auto blur = itemOf(AnnotationType::Blur{BlurType::pixelated});
    select(*state, {blur});
    // The group of a blur has no colour, so its stroke stays as it was and green is kept just as
    // the setting.
    state->setQuorColor(AnnotateQuorColor::green);
    EXPECT_EQ(state->document().annotation(blur.id)->properties.strokeColor, blur.properties.strokeColor);
    EXPECT_EQ(state->toolStyle().quorDrawSettings().color, AnnotateQuorColor::green);

    auto grey = makeState();
    auto rect = itemOf(AnnotationType::Rectangle{});
    // This grey matches no colour of the toolbar, so quorColor comes back empty instead of picking
    // a near one.
    rect.properties.strokeColor = QColor(100, 100, 100);
    select(*grey, {rect});
    EXPECT_FALSE(grey->quorColor());
}

TEST_F(CompactToolbarTest, TextStyleNormalMakesACalloutPlain) {
    auto state = makeState();
    auto callout = itemOf(AnnotationType::Text{"hello"});
    callout.properties.textPresentation = TextPresentation::callout;
    callout.properties.fillColor = color(AnnotateQuorColor::blue);
    callout.properties.calloutTailTarget = QPointF(300, 300);
    select(*state, {callout});
    // Plain text has no bubble to carry the colour, so the blue moves from fill to stroke while
    // the fill becomes transparent and the tail is dropped. Without the move the text would lose
    // its colour.
    state->setQuorTextStyle(AnnotateQuorTextStyle::normal);
    const auto p = state->document().annotation(callout.id)->properties;
    EXPECT_EQ(p.textPresentation, TextPresentation::plain);
    EXPECT_FALSE(p.calloutTailTarget);
    EXPECT_EQ(p.strokeColor, color(AnnotateQuorColor::blue));
    EXPECT_EQ(p.fillColor.alpha(), 0);
    EXPECT_TRUE(state->document().hasUnsavedChanges());
}

TEST_F(CompactToolbarTest, WatermarkTextIsLimitedAndReachesTheClassicField) {
    auto state = makeState();
    const auto mark = itemOf(AnnotationType::Watermark{"old"});
    select(*state, {mark});
    // Clears the changed mark after the setup, so the mark tested below has to come from the text
    // edit.
    state->document().markAsSaved();
    // Ten characters over the limit of 20. The cut text has to arrive in all three places:
    // annotation, classic field and defaults.
    const QString thirty(30, QLatin1Char('w'));
    state->setQuorWatermarkText(thirty);
    EXPECT_EQ(state->document().annotation(mark.id)->type.as<AnnotationType::Watermark>()->text,
              thirty.left(20));
    EXPECT_EQ(state->toolStyle().watermarkText(), thirty.left(20));
    EXPECT_EQ(stored().watermarkText, thirty.left(20));
    // Undoable and marked changed, so sharing never reuses the file with the old text.
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    state->history().undo();
    EXPECT_EQ(state->document().annotation(mark.id)->type.as<AnnotationType::Watermark>()->text, "old");
}

TEST_F(CompactToolbarTest, SliderDragIsOneStepAndOneWrite) {
    auto state = makeState();
    auto shape = itemOf(AnnotationType::HighlightShapeFill{HighlightShape::rectangle});
    // The same value the empty defaults report, which is why the check during the drag also
    // expects 0.4.
    shape.properties.opacity = 0.4;
    select(*state, {shape});
    const auto depth = state->history().undoDepth();
    // Begin and end bracket the drag. The four values set in between share one undo step, and the
    // last of them is what gets stored.
    state->beginQuorSliderEdit();
    for (double v : {0.45, 0.5, 0.55, 0.6})
        state->setQuorHighlightOpacity(v, false);
    EXPECT_EQ(stored().highlightOpacity, 0.4); // not written during the drag
    state->endQuorSliderEdit();
    EXPECT_EQ(stored().highlightOpacity, 0.6);
    EXPECT_EQ(state->history().undoDepth(), depth + 1);
    // A single undo goes back to 0.4, the value before the drag, and not to 0.55, the value before
    // the last move.
    state->history().undo();
    EXPECT_EQ(state->document().annotation(shape.id)->properties.opacity, 0.4);
}

TEST_F(CompactToolbarTest, TagPlacementFlipsAtTheRightEdge) {
    // In the editor window as on the in-place surface, a placed tag is a tag.
    auto state = makeState(400, 300);
    state->saveState();
    // The anchor is 10 from the right edge of a 400 wide image, too close for a label on its
    // right, so the body lies to the left while the anchor stays at 390.
    const QUuid id = state->placeTagAnnotation({390, 150});
    const auto tag = *state->document().annotation(id);
    EXPECT_EQ(tag.tagAnchor(), QPointF(390, 150));
    EXPECT_LT(tag.bounds.right(), 390);
    EXPECT_EQ(state->document().selectedAnnotationId(), id);
    EXPECT_EQ(state->textEditing().editingTextAnnotationId(), id);
    // The new tag is already being edited. It gets a text before the commit and must still exist
    // afterwards.
    state->textEditing().updateAnnotationText(id, "label");
    state->textEditing().commitTextEditing();
    ASSERT_TRUE(state->document().annotation(id));

    const auto depth = state->history().undoDepth();
    // A flip by request is not held back by the edge: the label moves to the right of 390, the
    // side that placement avoided.
    state->flipTagLabel(id);
    EXPECT_EQ(state->history().undoDepth(), depth + 1);
    EXPECT_GT(state->document().annotation(id)->bounds.left(), 390);
    const auto rect = add(*state, itemOf(AnnotationType::Rectangle{}));
    state->flipTagLabel(rect);
    // Only the flip and the add's checkpoint: a rectangle is no tag.
    EXPECT_EQ(state->history().undoDepth(), depth + 2);
}

TEST_F(CompactToolbarTest, SurfaceSwitchLoadsStoredSettings) {
    AnnotateQuorDrawSettings settings;
    settings.mosaicEffect = BlurType::gaussian;
    settings.watermarkText = "Stored";
    // Saved before the state is made, yet a new state starts with default settings. The stored
    // ones are read on the switch to the in-place surface.
    settings.save(defaults);
    auto state = makeState();
    EXPECT_EQ(state->toolStyle().quorDrawSettings(), AnnotateQuorDrawSettings());
    state->toolStyle().setToolSurface(AnnotateToolSurface::inlineCapture);
    EXPECT_EQ(state->toolStyle().quorDrawSettings().watermarkText, "Stored");
    EXPECT_EQ(state->toolStyle().blurType(), BlurType::gaussian);
    EXPECT_EQ(state->toolStyle().watermarkText(), "Stored");
    // Switching back does not restore the defaults; what was loaded stays.
    state->toolStyle().setToolSurface(AnnotateToolSurface::editor);
    EXPECT_EQ(state->toolStyle().quorDrawSettings().watermarkText, "Stored");
}

} // namespace
