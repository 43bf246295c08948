/*
 * Drives the colour popover and the strip's colour control with presses, drops and direct calls,
 * then looks at what reached the bound colour and the palette store. A popover edits the fixture's
 * `selected` and `store`, so a result shows as the live selection, as a stored list, or as the
 * popover's own draft and open state. A draft is begun first, which brings up the picker panel; it
 * is then mixed through that panel and ended by apply, cancel or closing. Closing counts as
 * cancelling, and the tests with a nested popover check how far one close reaches.
 */
#include "QuickPropertiesFixture.h"

#include "Features/Annotate/Components/QuickPropertiesColorControl.h"
#include "Features/Annotate/Components/QuickPropertiesColorPopover.h"
#include "Shared/Components/EditorKit/CustomColorPickerPanel.h"
#include "Shared/Models/SystemColors.h"

#include <QApplication>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace {

using Role = ColorPaletteRole;

// Matches by the store's rule and not by QColor's operator==, which also compares the colour spec
// and so tells a colour mixed as HSV from the same colour written as RGB.
bool same(const QColor& a, const QColor& b) {
    return ColorPaletteStore::colorsMatch(a, b);
}

// A popover of the stroke role over a colour of its own, as the strip's binding would be.
class ColorPopoverTest : public QuickPropertiesTest {
protected:
    // The bindings write straight into this variable, so it shows a draft while it is still being
    // mixed. Finding it red again means that the draft was undone.
    QColor selected = SystemColors::red();
    // Raised by the callback that popover() passes in. Tests that expect the popover to stay open
    // compare it with 0.
    int dismissals = 0;

    // The popover refers to `selected`, `store` and this fixture, so it must not outlive the test;
    // holding it in a local variable ensures that. `role` picks the favourites list it edits,
    // while the palette stays that of the stroke colours even for the fill role.
    std::unique_ptr<QuickPropertiesColorPopover> popover(Role role = Role::annotationStroke) {
        return std::make_unique<QuickPropertiesColorPopover>(QStringLiteral("Color"), bindingTo(selected),
                                                             AnnotateQuickPropertiesBar::strokeColors(), role,
                                                             store, [this] { ++dismissals; });
    }
    // Presses the panel's saturation and brightness field at its top-right corner: the pure hue.
    static void mixPureHue(CustomColorPickerPanel& panel, double hue) {
        // `hue` is a fraction of the colour circle. On a track fixed at 180 pixels, 1/3 is pressed
        // at x = 60, 0.5 at 90 and 2/3 at 120, and lround stops a product just below a whole
        // number from losing a pixel.
        QWidget* track = panel.hueSlider();
        track->resize(180, 14);
        QTest::mousePress(track, Qt::LeftButton, {}, QPoint(int(std::lround(hue * 180)), 7));
        // x = 180 is the full width, one past the last pixel at 179, and y = 0 is the top edge.
        // After a hue of 1/3 this gives exactly QColor(0, 255, 0).
        QWidget* field = panel.spectrumField();
        field->resize(180, 118);
        QTest::mousePress(field, Qt::LeftButton, {}, QPoint(180, 0));
    }
    // A drag that enters `target` and drops there, as the platform delivers it.
    static void dropOn(QWidget* target, const QMimeData* mime) {
        // The enter event has to come first and be accepted: Qt routes a drop to the widget that
        // accepted the enter before it, and without one the drop reaches no widget.
        QDragEnterEvent enter(QPoint(12, 12), Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(12, 12), Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        // Lets work that the drop has posted run before the caller reads the store.
        QApplication::processEvents();
    }
    // `role` names the favourites row that the colour is dragged from; nullopt stands for a
    // palette colour that is in no row. The result of make() is dereferenced unchecked, so pass
    // only colours it accepts.
    static ColorDragPayload payload(const QColor& c, std::optional<Role> role) {
        return *ColorDragPayload::make(c, role);
    }
};

} // namespace

// Runs two drafts on one popover, a green one that is cancelled and a blue one that is applied, so
// the second also shows that a cancel leaves the popover ready for another draft.
TEST_F(ColorPopoverTest, ACustomDraftShowsLiveAndIsRestoredByCancelOrKeptByApply) {
    auto p = popover();
    EXPECT_TRUE(same(p->draftCustomColor(), SystemColors::red()));
    ASSERT_TRUE(p->addButton());
    p->beginCustomColorDraft();
    EXPECT_EQ(p->activeDraftTarget(), QuickPropertiesColorPopover::ColorDraftTarget::customPalette);
    ASSERT_TRUE(p->pickerPanel());
    EXPECT_TRUE(p->draftSwatch());
    mixPureHue(*p->pickerPanel(), 1.0 / 3);
    // The bound colour follows the mixing at once, before Apply. That is why Cancel has something
    // to undo.
    EXPECT_TRUE(same(selected, QColor(0, 255, 0))) << selected.name().toStdString();
    EXPECT_TRUE(same(p->draftCustomColor(), QColor(0, 255, 0)));
    QTest::mouseClick(p->pickerPanel()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(same(selected, SystemColors::red()));
    EXPECT_FALSE(p->activeDraftTarget());
    EXPECT_TRUE(store.customColors().isEmpty());

    p->beginCustomColorDraft();
    // A hue of 2/3 is 240 degrees, pure blue.
    mixPureHue(*p->pickerPanel(), 2.0 / 3);
    QTest::mouseClick(p->pickerPanel()->applyButton(), Qt::LeftButton);
    ASSERT_EQ(store.customColors().size(), 1);
    EXPECT_TRUE(same(store.customColors().first(), QColor(0, 0, 255)));
    EXPECT_TRUE(same(selected, QColor(0, 0, 255)));
    EXPECT_FALSE(p->activeDraftTarget());
    EXPECT_EQ(dismissals, 0) << "the popover stays open after Apply";

    // A draft begun on a clear colour starts from the previous draft.
    selected = Qt::transparent;
    // `selected` was assigned directly, past the binding, so the popover has to be told before the
    // next draft reads it.
    p->selectedColorChanged();
    p->beginCustomColorDraft();
    EXPECT_TRUE(same(selected, QColor(0, 0, 255)));
    // The colour to return to is the one held when the draft began, here the clear one, and not
    // the blue the draft started from.
    p->cancelColorDraft(false);
    EXPECT_TRUE(ColorPaletteStore::isClear(selected));
}

TEST_F(ColorPopoverTest, ClosingTheChainRestoresEveryDraft) {
    state->toolStyle().setSelectedTool(AnnotationToolType::rectangle);
    // The title and the palette are handed over as functions, so the control can ask for them
    // again each time it needs them.
    QuickPropertiesColorPopoverControl control([] { return QStringLiteral("Color"); }, bindingTo(selected),
                                               [] { return AnnotateQuickPropertiesBar::strokeColors(); },
                                               Role::annotationStroke, 4, 8, store);
    // Shown before the popover opens, because the presses below are worked out from real window
    // positions.
    control.show();

    // A palette draft, then a press outside the popover.
    control.togglePopover();
    ASSERT_TRUE(control.showsPopover());
    control.popover()->beginCustomColorDraft();
    mixPureHue(*control.popover()->pickerPanel(), 1.0 / 3);
    // Guards the check that follows: had the mixing not changed the colour, finding red again
    // would prove nothing.
    ASSERT_FALSE(same(selected, SystemColors::red()));
    EditorPopover* window = control.popoverWindow();
    // The press goes to the popover's own window at a point outside its rectangle, which is how a
    // popup that holds the mouse sees a click elsewhere. (-20, -20) lies above and to the left of
    // it.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(-20, -20));
    QApplication::processEvents();
    EXPECT_FALSE(control.showsPopover());
    EXPECT_TRUE(same(selected, SystemColors::red()));

    // A favourite draft in the nested popover: closing the nested one alone restores…
    control.togglePopover();
    // Asked for again after reopening, since the popover of the first round was closed.
    QuickPropertiesColorPopover* p = control.popover();
    p->showFavoriteSelectionPopover();
    ASSERT_TRUE(p->showsFavoriteSelectionPopover());
    ASSERT_TRUE(p->favoriteAddButton());
    QTest::mouseClick(p->favoriteAddButton(), Qt::LeftButton);
    EXPECT_EQ(p->activeDraftTarget(), QuickPropertiesColorPopover::ColorDraftTarget::favorite);
    mixPureHue(*p->pickerPanel(), 0.5);
    ASSERT_FALSE(same(selected, SystemColors::red()));
    // Ends the favourite draft as a cancel would, and the outer popover stays open with no draft.
    p->favoriteSelectionPopover()->close();
    EXPECT_TRUE(same(selected, SystemColors::red()));
    EXPECT_FALSE(p->activeDraftTarget());
    EXPECT_TRUE(control.showsPopover());

    // A press on the outer popover closes only the nested one…
    p->showFavoriteSelectionPopover();
    EditorPopover* nested = p->favoriteSelectionPopover();
    // The popover is a window of its own, so its geometry is in screen coordinates; mapFromGlobal
    // turns the centre into the nested popover's coordinates, where it counts as an outside press.
    const QPoint onOuter = control.popoverWindow()->geometry().center();
    QTest::mousePress(nested, Qt::LeftButton, {}, nested->mapFromGlobal(onOuter));
    EXPECT_FALSE(p->showsFavoriteSelectionPopover());
    EXPECT_TRUE(control.showsPopover());

    // …and a press outside both closes the chain at once, restoring the draft.
    p->showFavoriteSelectionPopover();
    p->beginFavoriteColorDraft();
    mixPureHue(*p->pickerPanel(), 0.5);
    ASSERT_FALSE(same(selected, SystemColors::red()));
    nested = p->favoriteSelectionPopover();
    // (5000, 5000) on the screen is meant to lie beyond both popovers, so this one press has to
    // close the nested one and the outer one together.
    QTest::mousePress(nested, Qt::LeftButton, {}, nested->mapFromGlobal(QPoint(5000, 5000)));
    QApplication::processEvents();
    EXPECT_FALSE(control.showsPopover());
    EXPECT_TRUE(same(selected, SystemColors::red()));
    EXPECT_TRUE(store.favoriteColors(Role::annotationStroke).isEmpty());

    // Clicking the button again closes it; a quick swatch picks without opening anything.
    store.addFavorite(SystemColors::green(), Role::annotationStroke);
    control.togglePopover();
    control.togglePopover();
    EXPECT_FALSE(control.showsPopover());
    ASSERT_EQ(control.quickSwatches().size(), 1);
    QTest::mouseClick(control.quickSwatches().first(), Qt::LeftButton);
    EXPECT_TRUE(same(selected, SystemColors::green()));
    EXPECT_FALSE(control.showsPopover());
}

TEST_F(ColorPopoverTest, TheVaultOffersColoursThatAreNoFavouritesAndAddsThem) {
    store.addColor(SystemColors::red()); // matches a preset: offered once
    store.addColor(QColor(10, 20, 30));  // a custom colour, after the presets
    store.addFavorite(SystemColors::orange(), Role::annotationStroke);
    auto p = popover();
    const QList<QColor> vault = p->favoriteVaultColors();
    // Eight presets and one custom colour make nine, the red added to the store is not counted
    // twice, and orange is left out as a favourite: 9 - 1 = 8.
    ASSERT_EQ(vault.size(), 8);
    EXPECT_TRUE(same(vault.first(), SystemColors::red()));
    EXPECT_FALSE(std::any_of(vault.begin(), vault.end(),
                             [](const QColor& c) { return same(c, SystemColors::orange()); }));
    EXPECT_TRUE(same(vault.last(), QColor(10, 20, 30)));

    p->showFavoriteSelectionPopover();
    ASSERT_EQ(p->vaultSwatches().size(), 8);
    QTest::mouseClick(p->vaultSwatches()[1], Qt::LeftButton); // yellow
    EXPECT_TRUE(same(selected, SystemColors::yellow()));
    // Orange and the yellow just picked. The pick closes the nested popover but leaves the outer
    // one open.
    EXPECT_EQ(store.favoriteColors(Role::annotationStroke).size(), 2);
    EXPECT_FALSE(p->showsFavoriteSelectionPopover());
    EXPECT_EQ(dismissals, 0);

    // The fourth favourite closes the nested popover; then there is no slot and no vault.
    store.addFavorite(SystemColors::blue(), Role::annotationStroke);
    // Orange, yellow and blue are three favourites, so there is still a free slot and the vault
    // may open. Purple then takes the last one.
    p->showFavoriteSelectionPopover();
    ASSERT_TRUE(p->showsFavoriteSelectionPopover());
    p->addVaultColorToFavorites(SystemColors::purple());
    EXPECT_FALSE(p->showsFavoriteSelectionPopover());
    EXPECT_FALSE(p->favoriteDropTarget());
    EXPECT_TRUE(p->favoriteVaultColors().isEmpty());
    // With four favourites the request to show the vault is ignored.
    p->showFavoriteSelectionPopover();
    EXPECT_FALSE(p->showsFavoriteSelectionPopover());
}

TEST_F(ColorPopoverTest, DropsReorderCopyAndNeverMakeAFifthFavourite) {
    // Reads the store anew at each call, so every check sees the order left by the last drop.
    const auto stroke = [&] { return store.favoriteColors(Role::annotationStroke); };
    store.addFavorite(SystemColors::red(), Role::annotationStroke);
    store.addFavorite(SystemColors::green(), Role::annotationStroke);
    store.addFavorite(SystemColors::blue(), Role::annotationStroke);
    auto p = popover();

    // Same role on the slot: to the end; on a favourite: swapped.
    p->handleFavoriteDrop(payload(SystemColors::red(), Role::annotationStroke));
    EXPECT_TRUE(same(stroke().last(), SystemColors::red()));
    // Red and green trade places: green, blue, red becomes red, blue, green. Blue stays in the
    // middle, so this is a swap and not an insertion.
    p->handleFavoriteDrop(payload(SystemColors::red(), Role::annotationStroke), SystemColors::green());
    EXPECT_TRUE(same(stroke()[0], SystemColors::red()));
    EXPECT_TRUE(same(stroke()[2], SystemColors::green()));

    // Another role's favourite, dropped for real on the fill popover's slot: copied.
    store.addFavorite(SystemColors::purple(), Role::annotationFill);
    auto fill = popover(Role::annotationFill);
    QWidget* slot = fill->favoriteDropTarget();
    ASSERT_TRUE(slot);
    // Must stay alive until dropOn returns, because the drag events keep just a plain pointer to
    // it.
    const auto mime = ColorDragPayload::itemProvider(SystemColors::green(), Role::annotationStroke);
    dropOn(slot, mime.get());
    ASSERT_EQ(store.favoriteColors(Role::annotationFill).size(), 2);
    EXPECT_TRUE(same(store.favoriteColors(Role::annotationFill).last(), SystemColors::green()));
    EXPECT_EQ(stroke().size(), 3) << "the stroke role keeps it";

    // Text that is no payload changes nothing.
    QMimeData junk;
    junk.setText(QStringLiteral("not a colour"));
    // The slot is fetched again and not taken from `slot`, since the last drop changed the row it
    // belongs to.
    dropOn(fill->favoriteDropTarget(), &junk);
    EXPECT_EQ(store.favoriteColors(Role::annotationFill).size(), 2);

    // A palette colour dropped on a favourite joins at the end; a fifth is refused.
    p->handleFavoriteDrop(payload(SystemColors::yellow(), std::nullopt), SystemColors::red());
    ASSERT_EQ(stroke().size(), 4);
    EXPECT_TRUE(same(stroke().last(), SystemColors::yellow()));
    EXPECT_TRUE(same(stroke().first(), SystemColors::red()));
    // Tries both ways in with the row at four: a palette colour on a favourite, and another role's
    // colour on the slot.
    p->handleFavoriteDrop(payload(SystemColors::orange(), std::nullopt), SystemColors::red());
    p->handleFavoriteDrop(payload(SystemColors::orange(), Role::annotationFill));
    EXPECT_EQ(stroke().size(), 4);
    // Kept in a variable so that begin() and end() belong to the same list.
    const QList<QColor> full = stroke();
    EXPECT_FALSE(std::any_of(full.begin(), full.end(),
                             [](const QColor& c) { return same(c, SystemColors::orange()); }));
    // Own favourites still swap when the row is full.
    p->handleFavoriteDrop(payload(SystemColors::yellow(), Role::annotationStroke), SystemColors::red());
    EXPECT_TRUE(same(stroke().first(), SystemColors::yellow()));
}

TEST_F(ColorPopoverTest, FavouriteDraftsJoinBothListsAndTheCustomPaletteKeepsTheNewest24) {
    auto p = popover();
    p->showFavoriteSelectionPopover();
    p->beginFavoriteColorDraft();
    mixPureHue(*p->pickerPanel(), 0.5);
    // A favourite draft is stored twice, in the role's favourites and in the custom palette, and
    // closes the nested popover.
    p->applyColorDraft();
    ASSERT_EQ(store.favoriteColors(Role::annotationStroke).size(), 1);
    EXPECT_TRUE(same(store.favoriteColors(Role::annotationStroke).first(), QColor(0, 255, 255)));
    EXPECT_TRUE(same(store.customColors().first(), QColor(0, 255, 255)));
    EXPECT_FALSE(p->showsFavoriteSelectionPopover());
    // Removing the custom colour with its badge removes the favourite too.
    ASSERT_EQ(p->paletteSwatches().size(), 9);
    QTest::mouseClick(p->paletteSwatches().last()->removeBadge(), Qt::LeftButton);
    EXPECT_TRUE(store.customColors().isEmpty());
    EXPECT_TRUE(store.favoriteColors(Role::annotationStroke).isEmpty());

    // Fills the palette with 24 distinct colours, red 0 to 230 in steps of ten.
    for (int i = 0; i < 24; ++i)
        store.addColor(QColor(i * 10, 5, 5));
    p->beginCustomColorDraft();
    mixPureHue(*p->pickerPanel(), 0.5);
    p->applyColorDraft();
    ASSERT_EQ(store.customColors().size(), 24);
    // The cyan is the 25th colour, so the oldest one, QColor(0, 5, 5), drops out and the next one
    // leads the list.
    EXPECT_TRUE(same(store.customColors().first(), QColor(10, 5, 5)));
    EXPECT_TRUE(same(store.customColors().last(), QColor(0, 255, 255)));
    // Clear presets say "None"; the others the popover's title.
    auto fill = std::make_unique<QuickPropertiesColorPopover>(QStringLiteral("Fill"), bindingTo(selected),
                                                              AnnotateQuickPropertiesBar::fillColors(),
                                                              Role::annotationFill, store, [] {});
    EXPECT_EQ(fill->paletteSwatches().first()->toolTip(), "None");
    EXPECT_EQ(fill->paletteSwatches()[1]->toolTip(), "Fill");
}
