/*
 * Follows a style change through the places it can land: the selected annotations, the remembered
 * style of each tool, and the shared values in the settings store. Several setters write to the
 * selected items that can take the value and fall back to the tool defaults when there are none;
 * the undo depth shows how many steps a change recorded. A sync flag in the store decides whether
 * shared values are laid over a tool's own entry. The later tests work through the
 * quick-properties bar, with its capabilities, titles and bindings. States made within one test
 * share the same store, so what one editor remembers can reach the next.
 */
#include "AnnotateStateFixture.h"

#include "Features/Annotate/Models/AnnotateQuickPropertiesSyncPreference.h"
#include "Shared/Localization/Texts/AnnotateContext.h"
#include "Shared/Localization/Texts/AnnotateUI.h"
#include "Shared/Models/AnnotateSettings.h"
#include "Shared/Models/SystemColors.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Each call makes a new id, so the caller's copy can later be compared with the item the document
// holds under that id. The opaque red stroke and the clear fill are a known start, against which a
// changed colour shows.
AnnotationItem quickItemOf(AnnotationType type, const QRectF& bounds = {10, 10, 100, 60}) {
    AnnotationProperties p;
    p.strokeColor = Qt::red;
    p.fillColor = Qt::transparent;
    return {QUuid::createUuid(), std::move(type), bounds, p};
}

AnnotationItem arrowItem(ArrowStyle style, ArrowType type) {
    const ArrowGeometry g({10, 10}, {200, 60}, style, ArrowBendDirection::primary, std::nullopt, type);
    auto item = quickItemOf(AnnotationType::Arrow{g});
    // The bounds must come from the geometry and not from the default rectangle, since the tests
    // compare the two.
    item.bounds = g.bounds();
    return item;
}

// The id has to belong to an arrow, because the cast result is dereferenced directly. An unknown
// id yields the static placeholder, which exists so that a reference can be returned in that case
// too. Callers read the result before they change the document again.
const ArrowGeometry& arrowGeometry(const AnnotateState& s, const QUuid& id) {
    static ArrowGeometry none({0, 0}, {1, 1});
    for (const auto& a : s.document().annotations())
        if (a.id == id)
            return a.type.as<AnnotationType::Arrow>()->geometry;
    return none;
}

class QuickPropertiesTest : public AnnotateStateTest {
protected:
    // Writes to the store and not to a state, so a test can switch sync while an editor is open.
    void setSync(bool on) { defaults.set(AnnotateSettings::quickPropertiesSyncEnabled.name(), on); }
    // Parses the store anew on each call, so it shows the values of that moment. A missing or
    // malformed entry gives an empty object, whose members read as an empty string or 0.
    QJsonObject storedSharedParameters() {
        return QJsonDocument::fromJson(defaults.data(AnnotateToolDefaultsKeys::parameterDefaults)).object();
    }
    // Adds the items in the given order, selects exactly these, and returns the id of the first.
    // The list must not be empty, because its first element is read at the end.
    QUuid select(AnnotateState& s, std::initializer_list<AnnotationItem> items) {
        QSet<QUuid> ids;
        for (const auto& i : items)
            ids.insert(add(s, i));
        s.document().setSelectedAnnotationIds(ids);
        return items.begin()->id;
    }
};

// ---- Selection-wide styles ----

TEST_F(QuickPropertiesTest, ArrowDefaultWithoutSelectionIsSharedAndRecordsNothing) {
    auto state = makeState();
    EXPECT_EQ(state->activeArrowEndHead(), ArrowEndpointStyle::arrow);
    const auto depth = state->history().undoDepth();
    // With nothing selected the setter has no item to change. The value goes to the tool style and
    // the store, and the undo depth stays as it was.
    state->setActiveArrowEndHead(ArrowEndpointStyle::circle);
    EXPECT_EQ(state->toolStyle().arrowEndHead(), ArrowEndpointStyle::circle);
    EXPECT_EQ(storedSharedParameters().value("arrowEndHead").toString(), "circle");
    EXPECT_EQ(state->history().undoDepth(), depth);
    // The next editor starts with it.
    EXPECT_EQ(makeState()->toolStyle().arrowEndHead(), ArrowEndpointStyle::circle);
}

TEST_F(QuickPropertiesTest, ArrowTypeChangesTheSelectionInOneStep) {
    auto state = makeState();
    // One arrow already has the type that is set below, so the selection is mixed and only this
    // one really changes.
    const auto tapered = arrowItem(ArrowStyle::straight, ArrowType::tapered);
    const auto classic = arrowItem(ArrowStyle::straight, ArrowType::classic);
    select(*state, {tapered, classic});
    EXPECT_EQ(state->activeArrowType(), ArrowType::tapered);
    const auto depth = state->history().undoDepth();
    state->setActiveArrowType(ArrowType::classic);
    // The step belongs to the whole selection and not to each arrow, which is why a single undo is
    // enough below.
    EXPECT_EQ(state->history().undoDepth(), depth + 1);
    EXPECT_EQ(arrowGeometry(*state, tapered.id).arrowType(), ArrowType::classic);
    EXPECT_EQ(arrowGeometry(*state, classic.id).arrowType(), ArrowType::classic);
    // Nothing differs any more: no further step.
    state->setActiveArrowType(ArrowType::classic);
    EXPECT_EQ(state->history().undoDepth(), depth + 1);
    state->history().undo();
    EXPECT_EQ(arrowGeometry(*state, tapered.id).arrowType(), ArrowType::tapered);
}

TEST_F(QuickPropertiesTest, ArrowStyleCurvesStraightArrowsAndBoundsFollow) {
    auto state = makeState();
    const auto straight = arrowItem(ArrowStyle::straight, ArrowType::tapered);
    // Starts with the opposite curve, so the setter has to handle both a straight arrow and one
    // that already bends.
    const auto curved = arrowItem(ArrowStyle::curvedRight, ArrowType::tapered);
    select(*state, {straight, curved});
    state->setActiveArrowStyle(ArrowStyle::curvedLeft);
    for (const auto& id : {straight.id, curved.id}) {
        const auto& g = arrowGeometry(*state, id);
        EXPECT_EQ(g.style(), ArrowStyle::curvedLeft);
        // A straight arrow has to gain a control point on the way to a curve.
        EXPECT_TRUE(g.controlPoint());
        // An item stores its bounds apart from its geometry, so a change of style must update
        // both; otherwise the bounds would still describe the old shape.
        EXPECT_EQ(state->document().annotation(id)->bounds, g.bounds());
    }
    // Shows that the comparison above is not met by bounds that merely stayed the same.
    EXPECT_NE(state->document().annotation(straight.id)->bounds, straight.bounds);
}

TEST_F(QuickPropertiesTest, BendFlipReversesCurvedArrowsOnly) {
    auto state = makeState();
    const auto curved = arrowItem(ArrowStyle::curvedLeft, ArrowType::tapered);
    select(*state, {curved});
    const auto depth = state->history().undoDepth();
    // Reversing the bend is expressed through the style: curvedLeft becomes curvedRight.
    state->setActiveArrowBendDirection(ArrowBendDirection::alternate);
    EXPECT_EQ(arrowGeometry(*state, curved.id).style(), ArrowStyle::curvedRight);
    EXPECT_EQ(state->history().undoDepth(), depth + 1);

    auto other = makeState();
    const auto straight = arrowItem(ArrowStyle::straight, ArrowType::tapered);
    select(*other, {straight});
    const auto otherDepth = other->history().undoDepth();
    // A straight arrow has no bend to reverse. Its geometry and the undo depth stay untouched, and
    // the direction becomes the default for later arrows instead, in the tool style and in the
    // store.
    other->setActiveArrowBendDirection(ArrowBendDirection::alternate);
    EXPECT_EQ(arrowGeometry(*other, straight.id), straight.type.as<AnnotationType::Arrow>()->geometry);
    EXPECT_EQ(other->history().undoDepth(), otherDepth);
    EXPECT_EQ(other->toolStyle().arrowBendDirection(), ArrowBendDirection::alternate);
    EXPECT_EQ(storedSharedParameters().value("arrowBendDirection").toString(), "alternate");
}

TEST_F(QuickPropertiesTest, BlurTypeOfTwoBlursIsOneUndoStepAndMarksChanged) {
    auto state = makeState();
    const auto a = quickItemOf(AnnotationType::Blur{BlurType::pixelated});
    // The blur type sits in a different alternative here than in a plain blur, so the setter has
    // to reach both kinds.
    const auto b = quickItemOf(AnnotationType::BlurStroke{BlurType::pixelated, {{1, 1}, {5, 5}}});
    select(*state, {a, b});
    // Clears the mark left by the setup, so that the unsaved change seen below comes from the
    // setter.
    state->document().markAsSaved();
    const auto depth = state->history().undoDepth();
    state->setActiveBlurType(BlurType::gaussian);
    EXPECT_EQ(state->activeBlurType(), BlurType::gaussian);
    // The selection takes the change, and the tool default keeps its old type.
    EXPECT_EQ(state->toolStyle().blurType(), BlurType::pixelated);
    EXPECT_EQ(state->history().undoDepth(), depth + 1);
    EXPECT_TRUE(state->document().hasUnsavedChanges());
    state->history().undo();
    EXPECT_EQ(state->document().annotation(b.id)->type.as<AnnotationType::BlurStroke>()->type,
              BlurType::pixelated);
}

TEST_F(QuickPropertiesTest, WatermarkStyle) {
    auto state = makeState();
    const auto mark = quickItemOf(AnnotationType::Watermark{"x"});
    select(*state, {mark});
    const auto depth = state->history().undoDepth();
    state->setActiveWatermarkStyle(WatermarkStyle::tiled);
    EXPECT_EQ(state->document().annotation(mark.id)->properties.watermarkStyle, WatermarkStyle::tiled);
    // The style brings its own rotation: tiled sets -24 degrees, and single sets 0, as the second
    // half shows.
    EXPECT_EQ(state->document().annotation(mark.id)->properties.rotationDegrees, -24);
    // Unlike the arrow and blur types, this change adds no undo step, although the document counts
    // as changed.
    EXPECT_EQ(state->history().undoDepth(), depth);
    EXPECT_TRUE(state->document().hasUnsavedChanges());

    auto fresh = makeState();
    // Without a selection, the style and its rotation go into the defaults of the watermark tool.
    fresh->setActiveWatermarkStyle(WatermarkStyle::single);
    const auto p = fresh->toolStyle().defaultAnnotationProperties(AnnotationToolType::watermark);
    EXPECT_EQ(p.watermarkStyle, WatermarkStyle::single);
    EXPECT_EQ(p.rotationDegrees, 0);
    EXPECT_EQ(fresh->activeWatermarkStyle(), WatermarkStyle::single);
}

TEST_F(QuickPropertiesTest, ColourNormalisationAndChangeTest) {
    auto state = makeState();
    const auto filled = quickItemOf(AnnotationType::FilledRectangle{});
    const auto oval = quickItemOf(AnnotationType::Oval{});
    const QColor blue(Qt::blue);
    // A filled rectangle has one colour for both parts, so a new fill is copied to the stroke. The
    // oval below keeps them apart, and its stroke stays unset in the update.
    auto e = state->normalizedColorUpdate(filled, {.fillColor = blue});
    EXPECT_EQ(e.strokeColor, blue);
    EXPECT_EQ(e.fillColor, blue);
    e = state->normalizedColorUpdate(oval, {.fillColor = blue});
    EXPECT_FALSE(e.strokeColor);
    EXPECT_EQ(e.fillColor, blue);

    auto wide = quickItemOf(AnnotationType::Rectangle{});
    wide.properties.strokeWidth = 20;
    wide.properties.fontSize = 72;
    // The value is clamped before it is compared: 30 becomes 20, the width the item already has,
    // so nothing would change.
    EXPECT_FALSE(state->annotationPropertiesWillChange(wide, {.strokeWidth = 30}));
    // The font size is compared as given, so 80 differs from 72 and counts as a change.
    EXPECT_TRUE(state->annotationPropertiesWillChange(wide, {.fontSize = 80}));
    EXPECT_FALSE(state->annotationPropertiesWillChange(wide, {}));
}

// ---- Remembered styles ----

TEST_F(QuickPropertiesTest, SyncOverlaysSharedValuesOverRememberedEntries) {
    auto state = makeState();
    // With sync off the tool's own entry is read back, here green.
    setSync(false);
    state->toolStyle().updateDefaultAnnotationProperties(
        AnnotationToolType::rectangle,
        {.strokeColor = QColor(Qt::green), .watermarkStyle = WatermarkStyle::tiled});
    EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(AnnotationToolType::rectangle).strokeColor,
              QColor(Qt::green));
    // Switching sync on does not erase the entry. The shared colour covers the green, while the
    // watermark style still shows through from the entry.
    setSync(true);
    const auto p = state->toolStyle().defaultAnnotationProperties(AnnotationToolType::rectangle);
    EXPECT_EQ(p.strokeColor, SystemColors::red());
    EXPECT_EQ(p.watermarkStyle, WatermarkStyle::tiled);
}

TEST_F(QuickPropertiesTest, PrimaryColourWithSpotlight) {
    auto state = makeState();
    // A shared colour leaves a spotlight without an entry alone: its border stays clear.
    state->toolStyle().rememberSharedAnnotationColor(QColor(Qt::green));
    EXPECT_FALSE(state->toolStyle().annotationToolProperties().contains(AnnotationToolType::spotlight));
    EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(AnnotationToolType::rectangle).strokeColor,
              QColor(Qt::green));

    // An opaque colour chosen for the spotlight is shared like any other: it also reaches the
    // oval, which was never named.
    state->toolStyle().rememberAnnotationPrimaryColor(QColor(Qt::blue), AnnotationToolType::spotlight);
    EXPECT_EQ(state->toolStyle().sharedAnnotationColor(), QColor(Qt::blue));
    EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(AnnotationToolType::spotlight).strokeColor,
              QColor(Qt::blue));
    EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(AnnotationToolType::oval).strokeColor,
              QColor(Qt::blue));

    // A clear colour stays with the spotlight. If it were shared, the other tools would draw with
    // an invisible stroke; the shared colour therefore remains blue.
    state->toolStyle().rememberAnnotationPrimaryColor(QColor(Qt::transparent), AnnotationToolType::spotlight);
    EXPECT_EQ(state->toolStyle().sharedAnnotationColor(), QColor(Qt::blue));
    EXPECT_TRUE(AnnotateToolStyleState::isTransparentColor(
        state->toolStyle().defaultAnnotationProperties(AnnotationToolType::spotlight).strokeColor));
}

TEST_F(QuickPropertiesTest, RememberedNumbersFollowSyncAndRanges) {
    auto state = makeState();
    setSync(false);
    // With sync off a font size remembered under the rectangle must not create an entry for the
    // text tool.
    state->toolStyle().rememberAnnotationFontSize(30, AnnotationToolType::rectangle);
    EXPECT_FALSE(state->toolStyle().annotationToolProperties().contains(AnnotationToolType::text));
    // A negative radius is raised to 0 before it is stored.
    state->toolStyle().rememberAnnotationCornerRadius(-5, AnnotationToolType::rectangle);
    EXPECT_EQ(state->toolStyle().annotationToolProperties().value(AnnotationToolType::rectangle).cornerRadius,
              0);
    setSync(true);
    // The same call as before, now with sync on: the size reaches the text and watermark tools and
    // is written to the store.
    state->toolStyle().rememberAnnotationFontSize(30, AnnotationToolType::rectangle);
    EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(AnnotationToolType::text).fontSize, 30);
    EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(AnnotationToolType::watermark).fontSize, 30);
    EXPECT_EQ(storedSharedParameters().value("fontSize").toDouble(), 30);
    // Set through the line tool, the dash style spreads to the tools that draw an outline. Text is
    // not among them and stays solid, as the last check shows.
    state->toolStyle().rememberAnnotationLineStyle(LineDashStyle::dashed, AnnotationToolType::line);
    for (const auto tool :
         {AnnotationToolType::rectangle, AnnotationToolType::oval, AnnotationToolType::spotlight})
        EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(tool).lineStyle, LineDashStyle::dashed)
            << toRaw(tool).toStdString();
    EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(AnnotationToolType::text).lineStyle,
              LineDashStyle::solid);
}

// ---- Quick-properties bar ----

TEST_F(QuickPropertiesTest, AddressedToolCapabilitiesAndTitle) {
    using T = AnnotationToolType;
    auto state = makeState();
    // Cropping addresses no tool, so the bar offers no stroke colour and has no title.
    state->activateTool(T::crop);
    EXPECT_FALSE(state->quickPropertiesTool());
    EXPECT_FALSE(state->quickPropertiesSupportsStrokeColor());
    EXPECT_TRUE(state->quickPropertiesContextTitle().isEmpty());

    // The selection tool with nothing selected addresses no tool either, but it does show the
    // selection style, which goes away once styled items are selected.
    state->activateTool(T::selection);
    EXPECT_FALSE(state->quickPropertiesTool());
    EXPECT_TRUE(state->quickPropertiesShowsSelectionStyle());
    EXPECT_FALSE(state->quickPropertiesSupportsStrokeWidth());
    EXPECT_TRUE(state->quickPropertiesContextTitle().isEmpty());

    state->activateTool(T::text);
    EXPECT_EQ(state->quickPropertiesTool(), T::text);
    EXPECT_EQ(state->quickPropertiesContextTitle(), L10n::AnnotateContext::defaults(displayName(T::text)));
    EXPECT_TRUE(state->quickPropertiesSupportsStrokeColor());
    EXPECT_TRUE(state->quickPropertiesSupportsCornerRadius());
    EXPECT_TRUE(state->quickPropertiesSupportsTextFontSize());
    EXPECT_TRUE(state->quickPropertiesSupportsTextBackground());
    EXPECT_FALSE(state->quickPropertiesSupportsStrokeWidth());
    // The binding limits the size: 100 is stored as 72.
    state->quickTextFontSizeBinding().setValue(100);
    EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(T::text).fontSize, 72);

    state->activateTool(T::selection);
    const auto rect = quickItemOf(AnnotationType::Rectangle{});
    const auto text = quickItemOf(AnnotationType::Text{"t"});
    // Items of different kinds have no tool in common, so the bar addresses the selection tool and
    // counts the items in its title.
    select(*state, {rect, text});
    EXPECT_EQ(state->quickPropertiesTool(), T::selection);
    EXPECT_EQ(state->quickPropertiesContextTitle(), L10n::AnnotateContext::selected("2"));
    // A mixed selection offers what any of its items supports. Stroke width was not offered for
    // text alone and appears here because of the rectangle.
    for (const bool offered :
         {state->quickPropertiesSupportsStrokeColor(), state->quickPropertiesSupportsStrokeWidth(),
          state->quickPropertiesSupportsLineStyle(), state->quickPropertiesSupportsCornerRadius(),
          state->quickPropertiesSupportsTextFontSize(), state->quickPropertiesSupportsTextBackground()})
        EXPECT_TRUE(offered);
    EXPECT_FALSE(state->quickPropertiesSupportsFill());
    EXPECT_FALSE(state->quickPropertiesShowsSelectionStyle());
    // Each value lands only on the items that support it: the width on the rectangle, the font
    // size on the text, the colour on both.
    state->quickStrokeWidthBinding().setValue(8);
    state->quickStrokeColorBinding().setValue(QColor(Qt::blue));
    state->quickTextFontSizeBinding().setValue(40);
    EXPECT_EQ(state->document().annotation(rect.id)->properties.strokeWidth, 8);
    EXPECT_EQ(state->document().annotation(text.id)->properties.strokeWidth, text.properties.strokeWidth);
    EXPECT_EQ(state->document().annotation(rect.id)->properties.strokeColor, QColor(Qt::blue));
    EXPECT_EQ(state->document().annotation(text.id)->properties.strokeColor, QColor(Qt::blue));
    EXPECT_EQ(state->document().annotation(rect.id)->properties.fontSize, rect.properties.fontSize);
    EXPECT_EQ(state->document().annotation(text.id)->properties.fontSize, 40);

    // The selection is still set, so it is the editor mode alone that empties the bar.
    state->viewport().setEditorMode(AnnotateState::EditorMode::mockup);
    EXPECT_FALSE(state->quickPropertiesTool());
    EXPECT_FALSE(state->quickPropertiesSupportsStrokeColor());
    EXPECT_TRUE(state->quickPropertiesContextTitle().isEmpty());
}

TEST_F(QuickPropertiesTest, SelectionTitles) {
    auto state = makeState();
    // Two items of one kind address that kind's tool, while the title still gives their number.
    select(*state, {quickItemOf(AnnotationType::Rectangle{}), quickItemOf(AnnotationType::Rectangle{})});
    EXPECT_EQ(state->quickPropertiesTool(), AnnotationToolType::rectangle);
    EXPECT_EQ(state->quickPropertiesContextTitle(), L10n::AnnotateContext::selected("2"));

    auto images = makeState();
    // An image has no stroke to style. It addresses the selection tool and shows the selection
    // style even though an item is selected, and its title uses a noun in place of a count.
    const QUuid image = images->addEmbeddedImage(solidImage(10, 10), {}, {0, 0, 10, 10});
    images->document().setSelectedAnnotationIds({image});
    EXPECT_EQ(images->quickPropertiesTool(), AnnotationToolType::selection);
    EXPECT_TRUE(images->quickPropertiesShowsSelectionStyle());
    EXPECT_FALSE(images->quickPropertiesSupportsStrokeColor());
    EXPECT_EQ(images->quickPropertiesContextTitle(),
              L10n::AnnotateContext::selected(L10n::AnnotateUI::annotation()));
}

TEST_F(QuickPropertiesTest, ArrowGroupsFollowTheArrowType) {
    auto state = makeState();
    const auto arrow = arrowItem(ArrowStyle::straight, ArrowType::tapered);
    select(*state, {arrow});
    // What the bar offers depends on the arrow's type: a tapered arrow has neither endpoints nor a
    // line style to choose. The bend is absent for another reason, since this arrow is straight.
    EXPECT_TRUE(state->quickPropertiesSupportsArrowStyle());
    EXPECT_FALSE(state->quickPropertiesSupportsArrowEndpoints());
    EXPECT_FALSE(state->quickPropertiesSupportsLineStyle());
    EXPECT_FALSE(state->quickPropertiesSupportsArrowBendDirection());
    // Changing the type through the bar must update the offered groups at once, with the selection
    // untouched.
    state->quickArrowTypeBinding().setValue(ArrowType::classic);
    EXPECT_TRUE(state->quickPropertiesSupportsArrowEndpoints());
    EXPECT_TRUE(state->quickPropertiesSupportsLineStyle());
}

TEST_F(QuickPropertiesTest, SpotlightColourClearDoesNotBecomeTheSharedColour) {
    auto state = makeState();
    const auto rect = quickItemOf(AnnotationType::Rectangle{});
    const auto spot = quickItemOf(AnnotationType::Spotlight{});
    select(*state, {rect, spot});
    // Both selected items take the clear colour, and the spotlight tool remembers it. No shared
    // colour is set, because otherwise later shapes would start out invisible.
    state->quickStrokeColorBinding().setValue(QColor(Qt::transparent));
    EXPECT_EQ(state->document().annotation(rect.id)->properties.strokeColor, QColor(Qt::transparent));
    EXPECT_EQ(state->document().annotation(spot.id)->properties.strokeColor, QColor(Qt::transparent));
    EXPECT_TRUE(AnnotateToolStyleState::isTransparentColor(
        state->toolStyle().defaultAnnotationProperties(AnnotationToolType::spotlight).strokeColor));
    EXPECT_FALSE(state->toolStyle().sharedAnnotationColor());
}

TEST_F(QuickPropertiesTest, FillBindingNeverChangesAnItem) {
    auto state = makeState();
    const auto rect = quickItemOf(AnnotationType::Rectangle{});
    select(*state, {rect});
    // Even with a rectangle selected, the fill goes to the rectangle tool's default and the item
    // keeps its own.
    state->quickFillColorBinding().setValue(QColor(Qt::yellow));
    EXPECT_EQ(state->document().annotation(rect.id)->properties.fillColor, rect.properties.fillColor);
    EXPECT_EQ(state->toolStyle().defaultAnnotationProperties(AnnotationToolType::rectangle).fillColor,
              QColor(Qt::yellow));
}

TEST_F(QuickPropertiesTest, StrokeWidthReadout) {
    // `width` is the stored stroke width and `shown` the text the bar makes of it.
    struct Case {
        AnnotationType type;
        double width;
        const char* shown;
    };
    // The readout depends on the kind of item and not just on the number: a stored 25 reads 88 for
    // a gaussian blur and 1 for a solid one. A rectangle shows its width rounded, so 2.5 reads 3.
    const Case cases[] = {
        {AnnotationType::Blur{BlurType::gaussian}, 25, "88"},
        {AnnotationType::Blur{BlurType::solid}, 25, "1"},
        {AnnotationType::Blur{BlurType::pixelated}, 2, "10"},
        {AnnotationType::Counter{1}, 3, "24"},
        {AnnotationType::Rectangle{}, 2.5, "3"},
    };
    for (const auto& c : cases) {
        auto state = makeState();
        auto item = quickItemOf(c.type);
        // Set on the item before it is added, so the width does not pass through the binding.
        item.properties.strokeWidth = c.width;
        select(*state, {item});
        EXPECT_EQ(state->quickStrokeWidthDisplayText(), c.shown) << toRaw(c.type.kind()).toStdString();
    }
}

TEST_F(QuickPropertiesTest, SliderDragIsOneUndoStep) {
    auto state = makeState();
    const auto a = quickItemOf(AnnotationType::Rectangle{});
    const auto b = quickItemOf(AnnotationType::Rectangle{});
    select(*state, {a, b});
    const auto depth = state->history().undoDepth();
    auto width = state->quickStrokeWidthBinding();
    // Opens the bracket that joins the writes of a drag. The ten values 4 to 13 would otherwise be
    // separate changes; the closing call leaves one step for all of them and for both items.
    state->setQuickPropertiesControlEditing(true);
    for (int i = 4; i < 14; ++i)
        width.setValue(i);
    state->setQuickPropertiesControlEditing(false);
    EXPECT_EQ(state->history().undoDepth(), depth + 1);
    // The last value of the loop wins, and it reaches the second item as well.
    EXPECT_EQ(state->document().annotation(b.id)->properties.strokeWidth, 13);
    state->history().undo();
    EXPECT_EQ(state->document().annotation(a.id)->properties.strokeWidth, a.properties.strokeWidth);

    // Repeating the current width leaves no step.
    state->setQuickPropertiesControlEditing(true);
    // The undo above brought this width back, so the bracket opens and closes with no real change
    // and the depth stays where it was before the drag.
    width.setValue(a.properties.strokeWidth);
    state->setQuickPropertiesControlEditing(false);
    EXPECT_EQ(state->history().undoDepth(), depth);
}

TEST_F(QuickPropertiesTest, TextPresentation) {
    auto state = makeState();
    auto text = quickItemOf(AnnotationType::Text{"hello"});
    select(*state, {text});
    // A callout needs a tail and a visible background: the text gains a tail target, and its clear
    // fill turns black.
    state->setTextPresentation(TextPresentation::callout);
    const auto tail = state->document().annotation(text.id)->properties.calloutTailTarget;
    ASSERT_TRUE(tail);
    EXPECT_EQ(state->quickTextPresentation(), TextPresentation::callout);
    EXPECT_EQ(state->document().annotation(text.id)->properties.fillColor, QColor(Qt::black));
    state->updateTextCalloutTail(text.id, {400, 400});
    // Applying the same presentation again must keep the tail where it was moved and not put it
    // back at its first position.
    state->setTextPresentation(TextPresentation::callout);
    EXPECT_EQ(state->document().annotation(text.id)->properties.calloutTailTarget, QPointF(400, 400));
    // A label has no tail, so the target is removed and not kept for a later callout.
    state->setTextPresentation(TextPresentation::label);
    EXPECT_FALSE(state->document().annotation(text.id)->properties.calloutTailTarget);
    state->setTextPresentation(TextPresentation::plain);
    // Going back to plain leaves the black fill in the properties, so the fill alone does not tell
    // which presentation is active.
    EXPECT_EQ(state->document().annotation(text.id)->properties.fillColor, QColor(Qt::black));
    EXPECT_EQ(state->document().annotation(text.id)->bounds, text.bounds);

    auto arrowTool = makeState();
    arrowTool->activateTool(AnnotationToolType::arrow);
    const auto before = arrowTool->toolStyle().annotationToolProperties();
    // The arrow tool has no text to present and nothing is selected, so the call must leave the
    // remembered styles of the tools as they were.
    arrowTool->setTextPresentation(TextPresentation::tag);
    EXPECT_EQ(arrowTool->toolStyle().annotationToolProperties(), before);
}

TEST_F(QuickPropertiesTest, BindingsOutliveTheirEditor) {
    auto state = makeState();
    auto size = state->quickTextFontSizeBinding();
    auto text = state->quickWatermarkTextBinding();
    // Destroys the editor while the two bindings live on, as can happen when a control is closed
    // later than its state.
    state.reset();
    // Without an editor, a binding answers with a fixed fallback value.
    EXPECT_EQ(size.value(), 16);
    EXPECT_EQ(text.value(), "Zelk Rovozizoro");
    // No check follows: writes to a closed editor have to be ignored, and the test passes by
    // getting through both calls.
    size.setValue(40);
    text.setValue("ignored");
}

} // namespace
