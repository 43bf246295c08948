/*
 * Exercises the list of quick-access actions: its order, its switches, the badge naming each
 * action's place on the card, and the reset button. The view edits the two stores it is given, so
 * the tests act on the view and read the stores, or change a store and read the rows. Reordering
 * is a sequence of beginReorder, any number of reorderEntered calls and endReorder, and the order
 * in the store changes at each row entered, not at the end.
 */
#include "QuickAccessPreviewFixture.h"

#include "Features/Preferences/Components/SettingsForm.h"
#include "Features/Preferences/QuickAccess/QuickAccessActionCustomizationView.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class ActionListTest : public PreviewTest {
protected:
    QWidget pane;
    SettingsForm* form = SettingsForm::fill(&pane);
    // The view is a child of pane but also a member, so it must be declared after pane. It is then
    // destroyed first and leaves its parent's child list; the other way round, pane would try to
    // delete it.
    QuickAccessActionCustomizationView view{*f.manager, actions, swipes, form, &pane};

    QStringList badges() const {
        QStringList texts;
        for (A action : view.shownOrder())
            texts << view.row(action)->badge()->text();
        return texts;
    }
};

} // namespace

TEST(QuickAccessActionList, ReorderOffsetMovesOntoTheEnteredRow) {
    // The offset is a gap in the list as it stands before the move. Going down, the gap lies after
    // the target, since the moved row still holds its old place: 0 onto 3 gives 4. Going up, it
    // lies before the target: 3 onto 1 gives 1.
    const struct {
        int from, target, offset;
    } cases[] = {{0, 3, 4}, {3, 1, 1}, {0, 6, 7}, {6, 0, 0}, {2, 3, 4}, {3, 2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(QuickAccessActionCustomizationView::reorderDestination(c.from, c.target), c.offset)
            << c.from << "→" << c.target;
}

TEST_F(ActionListTest, DefaultsReadAsTheTable) {
    EXPECT_EQ(view.shownOrder(), actions.actionOrder());
    EXPECT_EQ(badges(), (QStringList{"Center top", "Center bottom", "Top right", "Top left", "Bottom left",
                                     "Bottom right", "Not on card"}));
    QStringList names;
    for (A action : view.shownOrder()) {
        names << view.row(action)->accessibleName();
        EXPECT_TRUE(view.row(action)->enabledSwitch()->isChecked());
        // The last row, pinToScreen, has no divider below it.
        EXPECT_EQ(view.row(action)->showsDivider(), action != A::pinToScreen);
    }
    EXPECT_EQ(names, (QStringList{"Copy", "Save / Open", "Close", "Delete", "Edit", "Upload to Cloud",
                                  "Pin to Screen"}));
}

// The grip drag moves the dragged action onto each row it enters, in both directions; passing over
// its own place changes nothing; the preview takes no drop meanwhile.
TEST_F(ActionListTest, GripDragReordersAsItGoes) {
    view.beginReorder(A::copy);
    EXPECT_TRUE(view.preview()->isReordering());
    EXPECT_TRUE(view.row(A::copy)->isHighlighted());
    EXPECT_TRUE(view.reorderEntered(A::copy));
    EXPECT_EQ(actions.actionOrder().first(), A::copy);
    view.reorderEntered(A::delete_);
    // delete_ is at index 3, so the move goes to gap 4, and taking copy out of index 0 brings it
    // to 3.
    EXPECT_EQ(actions.actionOrder().indexOf(A::copy), 3);
    view.reorderEntered(A::pinToScreen);
    EXPECT_EQ(actions.actionOrder().last(), A::copy);
    EXPECT_EQ(view.shownOrder(), actions.actionOrder());
    view.endReorder();
    EXPECT_FALSE(view.preview()->isReordering());
    EXPECT_FALSE(view.row(A::copy)->isHighlighted());

    view.beginReorder(A::copy);
    // Copy is last by now, so this drag goes upwards, to gap 0.
    view.reorderEntered(actions.actionOrder().first());
    EXPECT_EQ(actions.actionOrder().first(), A::copy);
    view.endReorder();
    EXPECT_FALSE(view.reorderEntered(A::edit)) << "no drag in progress";
}

// A row takes reorders of this list only: an action on its way to the card is refused.
TEST_F(ActionListTest, RowsRefuseActionDrags) {
    std::unique_ptr<QMimeData> action(Payload::itemProvider(A::copy, Payload::ActionList{}));
    std::unique_ptr<QMimeData> reorder(Payload::reorderItem(A::copy));
    QuickAccessActionConfigurationRow* last = view.row(A::pinToScreen);
    EXPECT_FALSE(dropOn(*last, QPointF(20, 10), *action));
    EXPECT_FALSE(dropOn(*last, QPointF(20, 10), *reorder)) << "no grip drag in progress";
    view.beginReorder(A::copy);
    // The same data was refused two lines up; the drag must have been started through beginReorder
    // for the row to take it.
    EXPECT_TRUE(dropOn(*last, QPointF(20, 10), *reorder));
    EXPECT_EQ(actions.actionOrder().last(), A::copy);
}

TEST_F(ActionListTest, SwitchesBadgesAndReset) {
    view.row(A::dismiss)->enabledSwitch()->click();
    EXPECT_FALSE(actions.isEnabled(A::dismiss));
    EXPECT_EQ(view.row(A::dismiss)->badge()->text(), "Top right") << "a switched-off action keeps its slot";
    actions.assignAction(A::pinToScreen, S::topTrailing);
    EXPECT_EQ(view.row(A::pinToScreen)->badge()->text(), "Top right");
    // A slot holds one action, so assigning pinToScreen leaves dismiss with no slot.
    EXPECT_EQ(view.row(A::dismiss)->badge()->text(), "Not on card");
    // Moves the first row past the last: with seven rows, 7 is the gap at the end.
    actions.moveAction({0}, 7);
    swipes.setAction(D::left, std::nullopt);
    // Both directions now differ from their default, dismiss, so the reset has something to undo
    // in each.
    swipes.setAction(D::right, A::edit);

    view.resetButton()->click();
    // The default order is the order in which the enum lists its cases.
    EXPECT_EQ(view.shownOrder(), QList<A>(EnumCases<A>::all.begin(), EnumCases<A>::all.end()));
    EXPECT_EQ(badges(), (QStringList{"Center top", "Center bottom", "Top right", "Top left", "Bottom left",
                                     "Bottom right", "Not on card"}));
    EXPECT_TRUE(view.row(A::dismiss)->enabledSwitch()->isChecked());
    EXPECT_EQ(swipes.action(D::left), A::dismiss);
    EXPECT_EQ(swipes.action(D::right), A::dismiss);
}

// The preview follows the stack's card size.
TEST_F(ActionListTest, PreviewFollowsTheOverlayScale) {
    f.manager->setOverlayScale(1.5);
    // The card grows from 180 by 112 to 270 by 168, while the margins stay 248 and 96 in total.
    EXPECT_EQ(view.preview()->frameRect().size(), QSizeF(518, 264));
    EXPECT_EQ(view.preview()->sizeHint().height(), 264);
}
