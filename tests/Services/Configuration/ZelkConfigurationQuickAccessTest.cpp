/*
 * Imports [quick_access] sections into throwaway domains and compares the reported issues with
 * what reached the settings and the fake stores. Reading comes first and applying second, so a
 * file with an error leaves the stores untouched. The tests also pin down which errors end the
 * section early, how action lists and slots are normalised, and that an exported document imports
 * back to the same text.
 */
#include "ConfigurationTestDomain.h"

#include <gtest/gtest.h>

// Named: the unity build shares one file with the other configuration tests.
namespace quick_access_test {

using Setting = ZelkConfigurationQuickAccessStores::Setting;

// Seven bad rows give seven messages, so one of these errors does not hide the next. The count of
// zero shows that no part of the action configuration was applied.
TEST(ZelkConfigurationQuickAccess, IssueFixtureReportsEveryRowAndAppliesNothing) {
    ConfigurationTestDomain d;
    expectFixtureRefusedWhole(
        d, "quick-access-issues.toml",
        (QStringList{"quick_access.auto_dismiss_delay must be in 3.0...30.0",
                     "quick_access.overlay_scale must be in 0.75...1.5",
                     "quick_access.swipe_sensitivity must be in 0.5...3.0",
                     "quick_access.swipe_left_action is invalid",
                     "quick_access.swipe_right_action is invalid",
                     "quick_access.hide_card_when_window_open must be a boolean",
                     "quick_access.slots.center_top is not a known Quick Access action"}));
    EXPECT_EQ(d.stores.quickAccess.applyCount, 0);
}

// A refused position, trackpad mode or animation style ends the section: nothing after it is read.
TEST(ZelkConfigurationQuickAccess, ThreeWordsStopTheSection) {
    // Each case puts further mistakes behind the stopping word. In the first, swipe_sensitivity =
    // 9 is outside 0.5...3.0 and the slot action is unknown, yet only the position is reported. In
    // the second, swipe_left_action and animation_style are wrong as well and stay unmentioned.
    const struct {
        const char* toml;
        QStringList issues;
    } cases[] = {
        {"[quick_access]\nposition = \"BottomRight\"\nswipe_sensitivity = 9\n"
         "[quick_access.slots]\ncenter_top = \"x\"\n",
         {"quick_access.position is invalid"}},
        {"[quick_access]\ntrackpad_swipe_mode = \"reversed\"\nswipe_left_action = \"x\"\nanimation_style = "
         "\"fade\"\n"
         "[quick_access.slots]\ncenter_top = \"x\"\n",
         {"quick_access.trackpad_swipe_mode must be natural or inverted"}},
        {"[quick_access]\nanimation_style = \"Slide\"\nactions_order = 3\n[quick_access.slots]\ncenter_top = "
         "\"x\"\n",
         {"quick_access.animation_style must be slide or scale"}},
        // A wrong swipe action is no stop.
        {"[quick_access]\nswipe_left_action = \"x\"\nanimation_style = \"fade\"\n",
         {"quick_access.swipe_left_action is invalid",
          "quick_access.animation_style must be slide or scale"}},
    };
    for (const auto& c : cases) {
        ConfigurationTestDomain d;
        EXPECT_EQ(issueMessages(d.import(QString::fromUtf8(c.toml))), c.issues) << c.toml;
    }
    // A wrong type is only the reader's issue and does not stop the section.
    ConfigurationTestDomain d;
    // For position = 1 the reader records the type error and yields no value, so the section goes
    // on as if the key were absent and still finds overlay_scale = 9. Only a string outside the
    // allowed words stops it.
    EXPECT_EQ(issueMessages(d.import("[quick_access]\nposition = 1\noverlay_scale = 9\n")),
              (QStringList{"quick_access.position must be a string",
                           "quick_access.overlay_scale must be in 0.75...1.5"}));
}

// Uses the limits themselves where it can: 30, 0.75 and 3 are all accepted, so the ranges include
// their ends. Whole numbers are accepted for decimal settings too.
TEST(ZelkConfigurationQuickAccess, AcceptedValuesReachTheStores) {
    ConfigurationTestDomain d;
    const auto result = d.import(QStringLiteral(
        "[quick_access]\nenabled = true\nplay_sounds = true\nposition = \"topLeft\"\nauto_dismiss = false\n"
        "auto_dismiss_delay = 30\npause_countdown_on_hover = false\noverlay_scale = 0.75\ndrag_drop = false\n"
        "two_finger_swipe_to_dismiss = false\nswipe_sensitivity = 3\ntrackpad_swipe_mode = \"natural\"\n"
        "swipe_left_action = \"none\"\nswipe_right_action = \"copy\"\nhide_card_when_window_open = false\n"
        "animation_style = \"scale\"\nactions_order = [\"edit\", \"edit\", \"share\"]\nenabled_actions = []\n"
        "[quick_access.slots]\ncenter_top = \"pinToScreen\"\ntop_leading = \"pinToScreen\"\n"));
    ASSERT_TRUE(result.issues.isEmpty()) << issueMessages(result).join(" | ").toStdString();
    const FakeQuickAccessStores& q = d.stores.quickAccess;
    EXPECT_EQ(q.value(Setting::enabled), true);
    // This switch is kept in the defaults under its own key, while the values around it are read
    // from the fake stores.
    EXPECT_TRUE(d.defaults.boolValue(QStringLiteral("quickAccess.playSounds")));
    EXPECT_EQ(q.value(Setting::position), "topLeft");
    EXPECT_EQ(q.value(Setting::autoDismissDelay).toDouble(), 30.0);
    EXPECT_EQ(q.value(Setting::overlayScale).toDouble(), 0.75);
    EXPECT_EQ(q.value(Setting::swipeSensitivity).toDouble(), 3.0);
    EXPECT_EQ(q.value(Setting::trackpadSwipeMode), "natural");
    EXPECT_EQ(q.value(Setting::swipeLeftAction), "none");
    EXPECT_EQ(q.value(Setting::swipeRightAction), "copy");
    EXPECT_EQ(q.value(Setting::animationStyle), "scale");
    // The list is normalised without an issue: the second "edit" and the unknown "share" are
    // dropped, and the actions it leaves out are appended. All seven are therefore still present,
    // with edit first.
    EXPECT_EQ(q.actions.order, (QStringList{"edit", "copy", "saveOrOpen", "dismiss", "delete",
                                            "uploadToCloud", "pinToScreen"}));
    // An empty list is a real value and disables every action. A missing list leaves the enabled
    // set alone, as the next test shows.
    EXPECT_TRUE(q.actions.enabled.isEmpty());
    // An action can hold only one slot. Both slots ask for pinToScreen; center_top keeps it and
    // top_leading is dropped without an issue.
    EXPECT_EQ(q.actions.slotAssignments,
              (ZelkConfigurationQuickAccessStores::SlotAssignments{{"centerTop", "pinToScreen"}}));
    // The fifteen single settings count one each; the two lists and the slots are applied together
    // and add one more.
    EXPECT_EQ(result.appliedChangeCount, 16);

    const QString text = d.exported();
    // The file said 30, but the exporter writes decimal settings with a fraction, so it comes back
    // as 30.0.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "[quick_access]\nenabled = true\nplay_sounds = true\nposition = \"topLeft\"\nauto_dismiss = false\n"
        "auto_dismiss_delay = 30.0\npause_countdown_on_hover = false\noverlay_scale = 0.75\n")))
        << text.toStdString();
    // Unassigned slots are written as empty strings rather than left out.
    EXPECT_TRUE(text.contains(
        QStringLiteral("enabled_actions = []\n\n[quick_access.slots]\ncenter_top = \"pinToScreen\"\n"
                       "center_bottom = \"\"\ntop_trailing = \"\"\n")));
    ConfigurationTestDomain back;
    ASSERT_TRUE(back.import(text).issues.isEmpty());
    // Export, import into a fresh domain and export again must give identical text, or a file
    // would drift each time it is rewritten.
    EXPECT_EQ(back.exported().toStdString(), text.toStdString());
}

TEST(ZelkConfigurationQuickAccess, SlotsAndListsChangeOnlyWhatTheFileNames) {
    {
        ConfigurationTestDomain d; // no list and no slots: the configuration is left alone
        ASSERT_TRUE(d.import(QStringLiteral("[quick_access]\nenabled = true\n")).issues.isEmpty());
        // The section is present, but without lists or slots there is no action configuration to
        // apply.
        EXPECT_EQ(d.stores.quickAccess.applyCount, 0);
    }
    {
        ConfigurationTestDomain d; // only the order: the enabled set stays
        ASSERT_TRUE(
            d.import(QStringLiteral("[quick_access]\nactions_order = [\"dismiss\"]\n")).issues.isEmpty());
        // Reordering must not switch anything off: all seven actions stay enabled and the default
        // slots stay filled.
        EXPECT_EQ(d.stores.quickAccess.actions.enabled.size(), 7);
        EXPECT_EQ(d.stores.quickAccess.actions.slotAssignments, FakeQuickAccessStores::defaultSlots());
    }
    {
        ConfigurationTestDomain d; // one empty slot named: every slot empties
        ASSERT_TRUE(
            d.import(QStringLiteral("[quick_access.slots]\nbottom_trailing = \"\"\n")).issues.isEmpty());
        // The slots table is taken as a whole: once it is present, slots it does not name are
        // emptied too, not just bottom_trailing. The order is not part of that table and keeps its
        // default.
        EXPECT_TRUE(d.stores.quickAccess.actions.slotAssignments.isEmpty());
        EXPECT_EQ(d.stores.quickAccess.actions.order, FakeQuickAccessStores::allActions());
    }
}

} // namespace quick_access_test
