/*
 * Tests the quick properties strip, which shows a numbered set of slots depending on the tool, the
 * selection, the editor mode and a running crop. State changes reach the strip on the next turn of
 * the event loop, so the tests call refreshNow, or process events, before they read widgets. Rows
 * are compared as short strings built by shownSlots, and controls are fetched by type from their
 * slot. The later tests write through sliders, chips and a text field, then check the annotations,
 * the tool defaults and the undo depth.
 */
#include "QuickPropertiesFixture.h"

#include "Features/Annotate/Components/QuickPropertiesChoices.h"
#include "Features/Annotate/Components/QuickPropertiesColorControl.h"
#include "Features/Annotate/Components/QuickPropertiesControls.h"
#include "Shared/Localization/Texts/AnnotateContext.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using Slot = QuickPropertiesSlot;
using Density = QuickPropertiesDensity;

// What a person sees of a row, slot by slot: its number, "|" after a slot that has a divider
// before it and "-" after one drawn dimmed, e.g. "3 15| 16|-".
std::string shownSlots(const AnnotateQuickPropertiesBar& bar, Density density) {
    // Numbers are the slot's index plus one, so Slot(2) prints as "3". A dimmed slot must also be
    // disabled and drawn at 0.26, which is checked here for every caller. isHidden reads a
    // widget's own flag, so the row of the density not on display can be described as well, even
    // in a bar that was never shown.
    std::string out;
    for (int i = 0; i < quickPropertiesSlotCount; ++i) {
        const auto slot = Slot(i);
        if (bar.slotWidget(density, slot)->isHidden())
            continue;
        if (!out.empty())
            out += ' ';
        out += std::to_string(i + 1);
        if (!bar.dividerWidget(density, slot)->isHidden())
            out += '|';
        if (bar.slotOpacity(density, slot) < 1) {
            EXPECT_DOUBLE_EQ(bar.slotOpacity(density, slot), 0.26);
            EXPECT_FALSE(bar.slotWidget(density, slot)->isEnabled());
            out += '-';
        }
    }
    return out;
}

// Searches the slot's whole subtree for the first child of type T and gives null when there is
// none. The regular row is searched unless told otherwise, so a test that works in the compact row
// must pass its density.
template <typename T>
T* controlIn(const AnnotateQuickPropertiesBar& bar, Slot slot, Density d = Density::regular) {
    return bar.slotWidget(d, slot)->findChild<T*>();
}

// Reads the chip of the density in use; a property that is not set would come back as an empty
// string.
QString chipIcon(const AnnotateQuickPropertiesBar& bar) {
    return bar.contextChip(bar.density())->property("icon").toString();
}
// The title is taken from the chip's tooltip.
QString chipTitle(const AnnotateQuickPropertiesBar& bar) {
    return bar.contextChip(bar.density())->toolTip();
}

} // namespace

// The slots of every tool's defaults with nothing selected.
TEST_F(QuickPropertiesTest, EachToolShowsItsDefaultsSlots) {
    struct Case {
        AnnotationToolType tool;
        std::string slots;
        QString icon;
    };
    using T = AnnotationToolType;
    // In each row the first visible slot has no divider and the later ones do: the rectangle shows
    // Slot(2), then Slot(14), Slot(15) and Slot(16) behind dividers, which gives "3 15| 16| 17|".
    // Crop and mockup have no slots and share the idle icon.
    const Case cases[] = {
        {T::selection, "2", "cursorarrow"},
        {T::crop, "", "slider.horizontal.3"},
        {T::mockup, "", "slider.horizontal.3"},
        {T::rectangle, "3 15| 16| 17|", "rectangle"},
        {T::filledRectangle, "3 15| 16| 17|", "rectangle.fill"},
        {T::oval, "3 15| 17|", "oval"},
        {T::arrow, "3 15| 18|", "arrow.up.right"},
        {T::line, "3 15| 17|", "line.diagonal"},
        {T::text, "3 5| 6| 7| 16|", "textformat"},
        {T::highlighter, "3 15| 19|", "highlighter"},
        {T::blur, "12 13| 15|", "mosaic"},
        {T::spotlight, "3 14| 15| 16| 17|", "flashlight.on.fill"},
        {T::counter, "3 15|", "number.circle"},
        {T::watermark, "3 7| 8| 9| 10| 11|", "seal"},
        {T::pencil, "3 15|", "pencil"},
    };
    AnnotateQuickPropertiesBar bar(*state, store);
    bar.resize(2400, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(toRaw(c.tool).toStdString());
        state->toolStyle().setSelectedTool(c.tool);
        // Setting the tool only schedules the refresh; without this call the strip would still
        // show the tool of the previous case.
        bar.refreshNow();
        EXPECT_EQ(shownSlots(bar, Density::regular), c.slots);
        // Both rows are compared, not just the one in use, so compact must offer the same slots as
        // regular.
        EXPECT_EQ(shownSlots(bar, Density::compact), c.slots);
        EXPECT_EQ(chipIcon(bar), c.icon);
        EXPECT_FALSE(bar.contextChip(bar.density())->property("isSelectedItem").toBool());
    }
    state->toolStyle().setSelectedTool(T::rectangle);
    bar.refreshNow();
    EXPECT_EQ(chipTitle(bar), L10n::AnnotateContext::defaults(QStringLiteral("Rectangle")));
    state->toolStyle().setSelectedTool(T::crop);
    bar.refreshNow();
    EXPECT_EQ(chipTitle(bar), QStringLiteral("Annotation Defaults"));
    state->toolStyle().setSelectedTool(T::selection);
    bar.refreshNow();
    EXPECT_EQ(chipTitle(bar), QStringLiteral("Selection"));

    // The stroke palette ends with clear for the spotlight only; the title reads "Text" for text.
    state->toolStyle().setSelectedTool(T::spotlight);
    // These answers are worked out from the state when asked, so no refresh is needed. The
    // spotlight has nine colours, the eight others get plus clear at the end.
    EXPECT_EQ(bar.strokeColorsForActiveTool().size(), 9);
    EXPECT_TRUE(ColorPaletteStore::isClear(bar.strokeColorsForActiveTool().last()));
    state->toolStyle().setSelectedTool(T::text);
    EXPECT_EQ(bar.strokeColorsForActiveTool().size(), 8);
    EXPECT_EQ(bar.colorTitle(), "Text");
    state->toolStyle().setSelectedTool(T::rectangle);
    EXPECT_EQ(bar.colorTitle(), "Color");
}

// Goes through what overrides what: a selection decides the slots ahead of the tool, mockup and
// preview empty the row, and a crop empties it even with an annotation selected.
TEST_F(QuickPropertiesTest, SelectionsModesAndCropDecideTheContext) {
    using T = AnnotationToolType;
    AnnotateQuickPropertiesBar bar(*state, store);
    bar.resize(2400, 48);

    select({quickItem(AnnotationType::Rectangle{})});
    bar.refreshNow();
    EXPECT_EQ(shownSlots(bar, Density::regular), "3 15| 16| 17|");
    EXPECT_EQ(chipTitle(bar), QStringLiteral("Selected Rectangle"));
    EXPECT_TRUE(bar.contextChip(bar.density())->property("isSelectedItem").toBool());

    // The selection is emptied before the next one is made, so that the title counts the new items
    // alone.
    state->document().setSelectedAnnotationIds({});
    select({quickItem(AnnotationType::Rectangle{}), quickItem(AnnotationType::Rectangle{}),
            quickItem(AnnotationType::Rectangle{})});
    bar.refreshNow();
    EXPECT_EQ(shownSlots(bar, Density::regular), "3 15| 16| 17|");
    // With several items the title gives their number, even when all are of one kind; a single
    // item is named by its type.
    EXPECT_EQ(chipTitle(bar), QStringLiteral("Selected 3"));
    EXPECT_TRUE(bar.contextChip(bar.density())->property("isSelectedItem").toBool());

    // A rectangle and a text: what either takes.
    state->document().setSelectedAnnotationIds({});
    select({quickItem(AnnotationType::Rectangle{}), quickItem(AnnotationType::Text{"t"})});
    bar.refreshNow();
    // The union of both sets: the rectangle brings 3, 15, 16 and 17, the text 3, 5, 6, 7 and 16.
    // Shared slots appear once, and the order stays that of the slot numbers.
    EXPECT_EQ(shownSlots(bar, Density::regular), "3 5| 6| 7| 15| 16| 17|");
    EXPECT_EQ(chipTitle(bar), QStringLiteral("Selected 2"));

    // Images of their own: the count, a divider and the style group.
    state->document().setSelectedAnnotationIds({});
    select({quickItem(AnnotationType::EmbeddedImage{QUuid::createUuid()}),
            quickItem(AnnotationType::EmbeddedImage{QUuid::createUuid()})});
    bar.refreshNow();
    EXPECT_EQ(shownSlots(bar, Density::regular), "1 2|");
    EXPECT_EQ(controlIn<QuickSelectionInfoControl>(bar, Slot::selectionInfo)->countText(), "2");

    // Mockup and preview: idle; the selection tool's chip without its style group.
    state->document().setSelectedAnnotationIds({});
    // The rectangle tool shows four slots in annotate mode, so an empty row here comes from the
    // mode.
    for (auto mode : {AnnotateEditorMode::mockup, AnnotateEditorMode::preview}) {
        state->viewport().setEditorMode(mode);
        state->toolStyle().setSelectedTool(T::rectangle);
        bar.refreshNow();
        EXPECT_EQ(shownSlots(bar, Density::regular), "");
        EXPECT_EQ(chipIcon(bar), "slider.horizontal.3");
        state->toolStyle().setSelectedTool(T::selection);
        bar.refreshNow();
        EXPECT_EQ(shownSlots(bar, Density::regular), "");
        EXPECT_EQ(chipTitle(bar), QStringLiteral("Selection"));
    }
    // Back to annotate, so that the empty row in the next check is caused by the crop and not by
    // preview mode.
    state->viewport().setEditorMode(AnnotateEditorMode::annotate);

    // A crop drag: idle, whatever was selected.
    select({quickItem(AnnotationType::Rectangle{})});
    state->beginCropInteraction();
    bar.refreshNow();
    EXPECT_EQ(shownSlots(bar, Density::regular), "");
}

TEST_F(QuickPropertiesTest, AutoRedactIsDimmedWithoutAnImageAndWhileScanning) {
    // Built from the defaults alone, so this state has no image; the fixture's own state is not
    // used.
    AnnotateState empty(defaults);
    empty.toolStyle().setSelectedTool(AnnotationToolType::blur);
    AnnotateQuickPropertiesBar bar(empty, store);
    bar.resize(2400, 48);
    bar.refreshNow();
    // Slot 13 carries both marks: it keeps its place and its divider and is merely dimmed.
    EXPECT_EQ(shownSlots(bar, Density::regular), "12 13|- 15|");
    auto* chip = controlIn<QuickPropertiesChoiceControl>(bar, Slot::autoRedact)->chips().first();
    EXPECT_FALSE(chip->isEnabled());
    EXPECT_EQ(chip->symbol(), "shield.lefthalf.filled");
}

TEST_F(QuickPropertiesTest, TheRowTurnsCompactWhereRegularNoLongerFitsAndIsCutAfterThat) {
    state->toolStyle().setSelectedTool(AnnotationToolType::watermark);
    // The watermark shows six slots, more than any other tool in the table above, which makes its
    // row a good one for testing the change of density.
    AnnotateQuickPropertiesBar bar(*state, store);
    // Needed for the isVisible checks, which are true only when the widget and all its parents are
    // shown.
    bar.show();
    const int regular = bar.idealWidth(Density::regular);
    const int compact = bar.idealWidth(Density::compact);
    // Were both rows equally wide, the steps below could not tell one density from the other.
    ASSERT_LT(compact, regular);
    // The limit is inclusive: at exactly the ideal width the regular row stays, and one pixel less
    // changes to compact. No refresh is called, so the resize alone must decide.
    bar.resize(regular, 48);
    EXPECT_EQ(bar.density(), Density::regular);
    EXPECT_TRUE(bar.row(Density::regular)->isVisible());
    bar.resize(regular - 1, 48);
    EXPECT_EQ(bar.density(), Density::compact);
    EXPECT_TRUE(bar.row(Density::compact)->isVisible());
    EXPECT_FALSE(bar.row(Density::regular)->isVisible());
    // With 40 pixels too few there is no smaller form left, so the row keeps its full ideal width
    // and does not squeeze its controls.
    bar.resize(compact - 40, 48);
    EXPECT_EQ(bar.density(), Density::compact);
    EXPECT_EQ(bar.row(Density::compact)->width(), compact) << "kept whole and clipped by the strip";
    // The blur slot's widths.
    state->toolStyle().setSelectedTool(AnnotationToolType::blur);
    bar.refreshNow();
    EXPECT_EQ(bar.slotWidget(Density::regular, Slot::blurType)->minimumWidth(), 340);
    EXPECT_EQ(bar.slotWidget(Density::compact, Slot::blurType)->minimumWidth(), 296);
}

TEST_F(QuickPropertiesTest, TheToolPickerActivatesItsSixToolsInAnnotateModeOnly) {
    AnnotateQuickPropertiesBar bar(*state, store);
    bar.resize(2400, 48);
    bar.show();
    auto* style = controlIn<QuickSelectionStyleControl>(bar, Slot::selectionStyle);
    ASSERT_TRUE(style);
    // These pointers are used again after several refreshes, so the strip has to keep its chips
    // and update them, not build new ones.
    const auto chips = style->picker()->chips();
    ASSERT_EQ(chips.size(), 6);
    QStringList tips;
    for (auto* c : chips)
        tips << c->toolTip();
    EXPECT_EQ(tips, (QStringList{"Selection", "Rectangle", "Arrow", "Text", "Watermark", "Highlighter"}));
    EXPECT_TRUE(chips[0]->isCurrent());
    // Six 28-point buttons 5 apart are wider than the 176-point frame: the frame grows.
    QApplication::processEvents();
    EXPECT_GE(style->picker()->width(), 6 * 28 + 5 * 5);
    EXPECT_LE(chips.last()->geometry().right(), style->picker()->width());

    // Index 2 is Arrow in the list of tips above. The tool changes at once, while the slots follow
    // after the events have been processed.
    QTest::mouseClick(chips[2], Qt::LeftButton);
    EXPECT_EQ(state->toolStyle().selectedTool(), AnnotationToolType::arrow);
    QApplication::processEvents(); // the strip refreshes on the next turn
    EXPECT_FALSE(bar.slotWidget(Density::regular, Slot::arrowStyle)->isHidden());
    EXPECT_TRUE(bar.slotWidget(Density::regular, Slot::selectionStyle)->isHidden());

    // Images selected in mockup mode: the group shows dimmed and its clicks do nothing.
    state->toolStyle().setSelectedTool(AnnotationToolType::selection);
    select({quickItem(AnnotationType::EmbeddedImage{QUuid::createUuid()})});
    bar.refreshNow();
    EXPECT_EQ(shownSlots(bar, Density::regular), "1 2|");
    state->viewport().setEditorMode(AnnotateEditorMode::mockup);
    // Selects again after the mode change, so that an image is selected for the check whatever the
    // change did to the earlier selection.
    select({quickItem(AnnotationType::EmbeddedImage{QUuid::createUuid()})});
    bar.refreshNow();
    for (auto* c : chips)
        EXPECT_FALSE(c->isEnabled());
    // Qt does not deliver mouse presses to a disabled widget, so the click on Rectangle must leave
    // Selection active.
    QTest::mouseClick(chips[1], Qt::LeftButton);
    EXPECT_EQ(state->toolStyle().selectedTool(), AnnotationToolType::selection);
}

// ---- Numeric controls ----

TEST_F(QuickPropertiesTest, SlidersWriteSteppedValuesAndReadOutAsThePartsSay) {
    const auto ids = select({quickItem(AnnotationType::Rectangle{})});
    AnnotateQuickPropertiesBar bar(*state, store);
    bar.resize(2400, 48);
    auto* width = controlIn<QuickPropertiesSliderControl>(bar, Slot::strokeWidth);
    const auto strokeOf = [&] { return state->document().annotations().first().properties.strokeWidth; };
    // Values go to the nearest whole number, with a half going up: 7.4 becomes 7 and 7.5 becomes
    // 8. 0.4 would round to 0 and is raised to the lower bound 1.
    for (auto [raw, written] : {std::pair{7.4, 7.0}, {7.5, 8.0}, {19.6, 20.0}, {0.4, 1.0}}) {
        width->write(raw);
        EXPECT_EQ(strokeOf(), written) << raw;
    }

    state->document().setSelectedAnnotationIds({});
    select({quickItem(AnnotationType::Watermark{"w"})});
    bar.refreshNow();
    auto* rotation = controlIn<QuickPropertiesSliderControl>(bar, Slot::watermarkRotation);
    auto* opacity = controlIn<QuickPropertiesSliderControl>(bar, Slot::watermarkOpacity);
    // A negative half goes away from zero, so -44.5 becomes -45. Opacity moves in hundredths:
    // 0.333 is stored as 0.33 and read out as 33%.
    rotation->write(-44.5);
    opacity->write(0.333);
    bar.refreshNow();
    // The watermark was added after the rectangle, so it is the last annotation.
    const auto& wm = state->document().annotations().last().properties;
    EXPECT_EQ(wm.rotationDegrees, -45);
    EXPECT_EQ(rotation->readoutText(), "-45deg");
    EXPECT_NEAR(wm.opacity, 0.33, 1e-9);
    EXPECT_EQ(opacity->readoutText(), "33%");
    opacity->write(0.6549);
    bar.refreshNow();
    EXPECT_EQ(opacity->readoutText(), "65%");

    // A font size set elsewhere reads its whole part.
    state->document().setSelectedAnnotationIds({});
    auto text = quickItem(AnnotationType::Text{"t"});
    // Written to the annotation directly, past the slider's rounding, which is how a fraction can
    // get in. The readout cuts it off: 13.6 reads 13pt, where rounding would give 14pt.
    text.properties.fontSize = 13.6;
    select({text});
    bar.refreshNow();
    EXPECT_EQ(controlIn<QuickPropertiesSliderControl>(bar, Slot::textFontSize)->readoutText(), "13pt");
}

// A screen reader hears a slider's value and its readout, not its position: a stroke of 3 is "3".
TEST_F(QuickPropertiesTest, SlidersAreHeardByTheirValue) {
    auto rectangle = quickItem(AnnotationType::Rectangle{});
    rectangle.properties.strokeWidth = 3;
    select({rectangle});
    AnnotateQuickPropertiesBar bar(*state, store);
    bar.resize(2400, 48);
    bar.refreshNow();
    auto* control = controlIn<QuickPropertiesSliderControl>(bar, Slot::strokeWidth);
    // The slider counts positions from its lower bound of 1, so a stroke of 3 sits at position 2
    // and the range ends at 19. The accessible interface has to translate these into 3 and 20.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(control->slider());
    ASSERT_TRUE(heard && heard->valueInterface());
    EXPECT_DOUBLE_EQ(heard->valueInterface()->currentValue().toDouble(), 3);
    EXPECT_DOUBLE_EQ(heard->valueInterface()->minimumValue().toDouble(), 1);
    EXPECT_DOUBLE_EQ(heard->valueInterface()->maximumValue().toDouble(), 20);
    EXPECT_EQ(heard->text(QAccessible::Description), control->readoutText());
    EXPECT_FALSE(heard->text(QAccessible::Name).isEmpty());
}

TEST_F(QuickPropertiesTest, AWidthDragIsOneUndoStepAndAFontSizeDragOnePerValue) {
    select({quickItem(AnnotationType::Rectangle{}), quickItem(AnnotationType::Rectangle{})});
    AnnotateQuickPropertiesBar bar(*state, store);
    bar.resize(2400, 48);
    QSlider* width = controlIn<QuickPropertiesSliderControl>(bar, Slot::strokeWidth)->slider();
    // Taken after the selection is made, so that steps from the set-up are not counted.
    const auto before = state->history().undoDepth();
    // Pressing and releasing the slider marks the start and end of a drag. The six values between
    // them, 4 to 9, must end up as a single undo step.
    width->setSliderDown(true);
    for (int v = 4; v <= 9; ++v)
        width->setValue(v - 1); // positions count from the lower bound 1
    width->setSliderDown(false);
    EXPECT_EQ(state->history().undoDepth(), before + 1);
    for (const auto& a : state->document().annotations())
        EXPECT_EQ(a.properties.strokeWidth, 9);
    // One undo must take both rectangles back to 3, the width they had before the drag, and not to
    // the last value passed on the way.
    state->history().undo();
    for (const auto& a : state->document().annotations())
        EXPECT_EQ(a.properties.strokeWidth, 3);

    state->document().setSelectedAnnotationIds({});
    select({quickItem(AnnotationType::Text{"t"})});
    bar.refreshNow();
    QSlider* size = controlIn<QuickPropertiesSliderControl>(bar, Slot::textFontSize)->slider();
    const auto start = state->history().undoDepth();
    size->setSliderDown(true);
    // The font size slider counts from 12, so 17, 18 and 19 are positions 5, 6 and 7. The same
    // press and release does not merge them: three values give three steps.
    for (int pt : {17, 18, 19})
        size->setValue(pt - 12);
    size->setSliderDown(false);
    EXPECT_EQ(state->history().undoDepth(), start + 3);

    // Without a selection only the tool's default changes.
    state->document().setSelectedAnnotationIds({});
    state->toolStyle().setSelectedTool(AnnotationToolType::rectangle);
    bar.refreshNow();
    // With nothing selected, a write changes no annotation, so the depth must stay equal while the
    // tool's own width becomes 12.
    const auto quiet = state->history().undoDepth();
    controlIn<QuickPropertiesSliderControl>(bar, Slot::strokeWidth)->write(12);
    EXPECT_EQ(state->history().undoDepth(), quiet);
    EXPECT_EQ(state->quickStrokeWidthBinding().value(), 12);
}

// ---- Choice controls ----

TEST_F(QuickPropertiesTest, ChoiceChipsFollowAndWriteTheirBindings) {
    state->toolStyle().setSelectedTool(AnnotationToolType::highlighter);
    AnnotateQuickPropertiesBar bar(*state, store);
    bar.resize(2400, 48);
    bar.show();
    bar.refreshNow();
    auto* snap = controlIn<QuickPropertiesChoiceControl>(bar, Slot::textSnap)->chips().first();
    // The setting is read first and compared with its opposite, so the test does not depend on the
    // default.
    const bool was = state->crop().isHighlighterTextSnappingEnabled();
    EXPECT_EQ(snap->accessibleDescription(), was ? "On" : "Off");
    QTest::mouseClick(snap, Qt::LeftButton);
    // The setting has changed by now, but the chip's description follows when the strip refreshes
    // on the next turn.
    QApplication::processEvents();
    EXPECT_EQ(state->crop().isHighlighterTextSnappingEnabled(), !was);
    EXPECT_EQ(snap->accessibleDescription(), was ? "Off" : "On");
    EXPECT_EQ(snap->accessibleName(), "Snap Highlight to Text");

    // A curved arrow offers its bend; the tooltip follows the direction.
    state->toolStyle().setSelectedTool(AnnotationToolType::arrow);
    bar.refreshNow();
    auto* arrow = controlIn<QuickPropertiesChoiceControl>(bar, Slot::arrowStyle);
    const auto chips = arrow->chips();
    // The bend chip sits in the same list as the arrow styles, at index 3, and is on view while a
    // curved style is chosen. Being marked as current means that the bend is reversed.
    QuickPropertiesChip* bend = chips[3];
    QTest::mouseClick(chips[1], Qt::LeftButton); // curved right
    bar.refreshNow();
    EXPECT_EQ(state->quickArrowStyleBinding().value(), ArrowStyle::curvedRight);
    EXPECT_FALSE(bend->isHidden());
    EXPECT_EQ(bend->toolTip(), "Flip bend: Normal");
    QTest::mouseClick(bend, Qt::LeftButton);
    bar.refreshNow();
    EXPECT_EQ(bend->toolTip(), "Flip bend: Reversed");
    EXPECT_TRUE(bend->isCurrent());
    QTest::mouseClick(chips[0], Qt::LeftButton); // straight
    bar.refreshNow();
    EXPECT_TRUE(bend->isHidden());

    // Two watermarks take every keystroke of the text field.
    state->toolStyle().setSelectedTool(AnnotationToolType::selection);
    select({quickItem(AnnotationType::Watermark{"a"}), quickItem(AnnotationType::Watermark{"a"})});
    bar.refreshNow();
    auto* field = controlIn<QuickWatermarkTextControl>(bar, Slot::watermarkText)->field();
    field->setFocus();
    // The typed letters follow the "a" already in the field, giving "abc". Nothing is refreshed
    // before the check, so the field must write to the annotations as the keys arrive.
    QTest::keyClicks(field, "bc");
    // Counted because the loop skips other annotations; without the count it would also pass if no
    // watermark were found.
    int watermarks = 0;
    for (const auto& a : state->document().annotations())
        if (const auto* w = a.type.as<AnnotationType::Watermark>()) {
            EXPECT_EQ(w->text, "abc");
            ++watermarks;
        }
    EXPECT_EQ(watermarks, 2);
    state->document().setSelectedAnnotationIds({});

    // A selected text with the tag presentation: no text-style chip is current.
    state->toolStyle().setSelectedTool(AnnotationToolType::selection);
    auto tag = quickItem(AnnotationType::Text{"t"});
    // The style chips have no entry for a tag, so none may be marked; falling back to the first
    // one would show a style the text does not have.
    tag.properties.textPresentation = TextPresentation::tag;
    select({tag});
    bar.refreshNow();
    for (auto* c : controlIn<QuickPropertiesChoiceControl>(bar, Slot::textPresentation)->chips())
        EXPECT_FALSE(c->isCurrent());
}
