/*
 * Checks a browser-like history of settings tabs and the one tab name it keeps in UserDefaults.
 * Selecting a tab pushes the previous one on the back stack and empties the forward stack, while
 * going back or forward moves tabs between the two. The stored name follows the selection; the
 * stacks live only as long as the object, which the relaunch test shows by building a second one
 * on the same store.
 */
#include "Features/Preferences/PreferencesNavigationState.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using P = PreferencesTab;
using Stack = QList<PreferencesTab>;
// Qt 6.4 compares two empty lists through memcmp on null data, which UBSan rejects.
std::vector<PreferencesTab> items(const Stack& stack) {
    return {stack.begin(), stack.end()};
}

class PreferencesNavigationTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("d.json")};

    // An invalid QVariant here means that nothing was stored yet.
    QVariant stored() const { return defaults.object(PreferencesTabs::lastSelectedKey); }
};

TEST_F(PreferencesNavigationTest, SelectBackAndForwardWalkTheHistory) {
    PreferencesNavigationState nav(defaults);
    EXPECT_EQ(nav.selectedTab(), P::general);
    EXPECT_FALSE(stored().isValid()) << "the first pane is not written back";

    nav.select(P::general);
    EXPECT_TRUE(nav.backStack().isEmpty());
    EXPECT_FALSE(stored().isValid()) << "selecting the pane shown stores nothing";

    struct Step {
        std::function<void()> act;
        P selected;
        Stack back, forward;
    };
    // The rows run in order on the same nav, so each starts from the state the row before left.
    // The end of a list is the next tab to visit: after two steps back, forward is cloud then
    // capture, and goForward returns to capture. The repeated goBack and the last goForward meet
    // an empty stack and change nothing.
    const Step steps[] = {
        {[&] { nav.select(P::capture); }, P::capture, {P::general}, {}},
        {[&] { nav.select(P::cloud); }, P::cloud, {P::general, P::capture}, {}},
        {[&] { nav.goBack(); }, P::capture, {P::general}, {P::cloud}},
        {[&] { nav.goBack(); }, P::general, {}, {P::cloud, P::capture}},
        {[&] { nav.goBack(); }, P::general, {}, {P::cloud, P::capture}},
        {[&] { nav.goForward(); }, P::capture, {P::general}, {P::cloud}},
        {[&] { nav.select(P::about); }, P::about, {P::general, P::capture}, {}},
        {[&] { nav.goForward(); }, P::about, {P::general, P::capture}, {}},
    };
    int i = 0;
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(nav.selectedTab(), s.selected) << "step " << i;
        EXPECT_EQ(items(nav.backStack()), items(s.back)) << "step " << i;
        EXPECT_EQ(items(nav.forwardStack()), items(s.forward)) << "step " << i;
        // Back and forward store the tab as well, not only a selection.
        EXPECT_EQ(stored(), QVariant(toRaw(s.selected))) << "step " << i;
        ++i;
    }
}

TEST_F(PreferencesNavigationTest, AlternatingGrowsTheBackStackWithRepeats) {
    PreferencesNavigationState nav(defaults);
    for (int i = 0; i < 50; ++i)
        nav.select(i % 2 ? P::general : P::menuBar);
    // The start is general and the first choice is menuBar, so each of the 50 selections differs
    // from the tab shown and pushes one entry, general and menuBar by turns.
    EXPECT_EQ(nav.backStack().size(), 50);
    EXPECT_EQ(nav.backStack().count(P::menuBar), 25);
}

TEST_F(PreferencesNavigationTest, DirectAssignmentStoresAndKeepsTheStacks) {
    PreferencesNavigationState nav(defaults);
    nav.select(P::history);
    // Created after the first selection, so it counts the direct assignment alone.
    QSignalSpy changed(&nav, &PreferencesNavigationState::selectedTabChanged);
    nav.setSelectedTab(P::quickAccess);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(nav.backStack(), Stack{P::general});
    EXPECT_EQ(stored(), QVariant(QStringLiteral("quickAccess")));
}

TEST_F(PreferencesNavigationTest, TheNextLaunchOpensTheStoredPaneWithEmptyHistory) {
    {
        // The inner block ends this object before the next one reads the store. The last move was
        // back from advanced, so menuBar is the name left there.
        PreferencesNavigationState nav(defaults);
        nav.select(P::menuBar);
        nav.select(P::advanced);
        nav.goBack();
    }
    PreferencesNavigationState relaunched(defaults);
    EXPECT_EQ(relaunched.selectedTab(), P::menuBar);
    EXPECT_TRUE(relaunched.backStack().isEmpty() && relaunched.forwardStack().isEmpty());

    // A name in the wrong case, an unknown name and a number each lead to general.
    for (const QVariant& bad : {QVariant(QStringLiteral("quickaccess")), QVariant(QStringLiteral("nowhere")),
                                QVariant(qlonglong(3))}) {
        defaults.set(PreferencesTabs::lastSelectedKey, bad);
        EXPECT_EQ(PreferencesNavigationState(defaults).selectedTab(), P::general)
            << bad.toString().toStdString();
    }
}

} // namespace
