/*
 * Checks the catalogue of menu bar items and the store that keeps their order, the hidden set and
 * the icon style in UserDefaults. The store normalizes what it reads in memory, and a change
 * writes the three keys together. Tests therefore look at both sides: the store's getters for the
 * normalized view and the raw defaults for what was written. Moves are given as indexes inside one
 * group, while the stored order is a single list over all groups.
 */
#include "App/MenuBarCustomizationStore.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using K = MenuBarItemKind;
using G = MenuBarItemGroup;

class MenuBarCustomizationStoreTest : public ::testing::Test {
protected:
    // Must stay declared before defaults, whose initializer asks it for a path; members are built
    // in declaration order and destroyed in reverse.
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};

    // Reads the raw list behind the store's back, so a test can tell a stored value from one the
    // store only normalized in memory.
    QStringList stored(const QString& key) const { return defaults.object(key).toStringList(); }
};

TEST(MenuBarItemKindTest, CatalogueRawValuesGroupsAndTitles) {
    // 17 kinds belong to a group and can be ordered; checkForUpdates is the eighteenth, has no
    // group and can only be hidden. The order lists below therefore have 17 entries.
    ASSERT_EQ(allCases<K>().size(), 18u);
    EXPECT_EQ(toRaw(K::captureOCR), "captureOCR");
    EXPECT_EQ(fromRaw<K>(u"captureocr"), std::nullopt); // case-sensitive
    EXPECT_EQ(MenuBarItemKinds::group(K::checkForUpdates), std::nullopt);
    EXPECT_TRUE(MenuBarItemKinds::isHideableOnly(K::checkForUpdates));
    EXPECT_FALSE(MenuBarItemKinds::isCustomizable(K::checkForUpdates));
    EXPECT_EQ(MenuBarItemKinds::group(K::recordApplication), G::recording);
    EXPECT_EQ(MenuBarItemKinds::systemImage(K::openHistory), "clock.arrow.circlepath");
    EXPECT_EQ(MenuBarItemKinds::settingsTitle(K::captureArea), "Rovozizoro");
    EXPECT_EQ(MenuBarItemKinds::settingsTitle(K::editVideo), "Edit Video…");
    EXPECT_EQ(MenuBarItemKinds::settingsTitle(K::captureObjectCutout), "Capture Subject");
    EXPECT_EQ(toRaw(MenuBarIconStyle::default_), "default");
    EXPECT_EQ(fromRaw<MenuBarIconStyle>(u"photoOnRectangle"), MenuBarIconStyle::photoOnRectangle);
}

TEST_F(MenuBarCustomizationStoreTest, EmptyDomainGivesDefaultsAndWritesNothing) {
    MenuBarCustomizationStore store(defaults);
    EXPECT_EQ(store.itemOrder(), MenuBarCustomizationStore::defaultOrder());
    EXPECT_EQ(store.itemOrder().size(), 17);
    // 17 orderable items less 12 hidden leaves the five visible ones checked below: three for
    // capture, one for recording and one for tools.
    EXPECT_EQ(store.hiddenItems().size(), 12);
    EXPECT_EQ(store.iconStyle(), MenuBarIconStyle::default_);
    EXPECT_EQ(store.orderedVisibleItems(G::capture),
              (QList<K>{K::captureArea, K::scrollingCapture, K::captureOCR}));
    EXPECT_EQ(store.orderedVisibleItems(G::recording), QList<K>{K::recordScreen});
    EXPECT_EQ(store.orderedVisibleItems(G::tools), QList<K>{K::openHistory});
    // Building the store and reading from it must not write, or the defaults would be frozen into
    // the file of a user who changed nothing.
    EXPECT_TRUE(defaults.storedKeys().isEmpty());
}

TEST_F(MenuBarCustomizationStoreTest, StoredValuesAreNormalized) {
    // The second captureOCR, the unknown name and checkForUpdates, which has no place in the
    // order, are dropped. That leaves captureOCR and captureArea; the 15 missing items follow in
    // default order, so scrollingCapture comes third and the size is 17 again.
    defaults.set("menuBar.itemOrder",
                 QVariantList{"captureOCR", "captureOCR", "nonsense", "checkForUpdates", "captureArea"});
    // checkForUpdates is valid here although the order refuses it, because it can be hidden. Only
    // the unknown name goes.
    defaults.set("menuBar.hiddenItems", QVariantList{"checkForUpdates", "nonsense"});
    // Raw values are matched with case, so the capital S makes this an unknown style and the
    // default applies.
    defaults.set("menuBar.iconStyle", "Scissors");
    MenuBarCustomizationStore store(defaults);
    ASSERT_EQ(store.itemOrder().size(), 17);
    EXPECT_EQ(store.itemOrder()[0], K::captureOCR);
    EXPECT_EQ(store.itemOrder()[1], K::captureArea);
    EXPECT_EQ(store.itemOrder()[2], K::scrollingCapture);
    EXPECT_EQ(store.hiddenItems(), QSet<K>{K::checkForUpdates});
    EXPECT_EQ(store.iconStyle(), MenuBarIconStyle::default_);
    // Reading alone keeps the stored form.
    EXPECT_EQ(stored("menuBar.itemOrder").size(), 5);
}

TEST_F(MenuBarCustomizationStoreTest, WrongTypesCountAsAbsentButAnEmptyHiddenListHidesNothing) {
    defaults.set("menuBar.itemOrder", "captureArea");
    // An empty list is a real choice, to hide nothing, and must not be taken for a missing key,
    // which would bring back the 12 default hidden items.
    defaults.set("menuBar.hiddenItems", QVariantList{});
    defaults.set("menuBar.iconStyle", qlonglong(3));
    MenuBarCustomizationStore store(defaults);
    EXPECT_EQ(store.itemOrder(), MenuBarCustomizationStore::defaultOrder());
    EXPECT_TRUE(store.hiddenItems().isEmpty());
    EXPECT_EQ(store.iconStyle(), MenuBarIconStyle::default_);

    // A single element of the wrong type discards the whole list. Keeping just captureArea would
    // give a size of 1 instead of the default 12.
    defaults.set("menuBar.hiddenItems", QVariantList{"captureArea", qlonglong(1)});
    EXPECT_EQ(MenuBarCustomizationStore(defaults).hiddenItems().size(), 12); // not an array of texts
}

TEST_F(MenuBarCustomizationStoreTest, HidingWritesAllThreeKeysSorted) {
    MenuBarCustomizationStore store(defaults);
    QSignalSpy spy(&store, &MenuBarCustomizationStore::hiddenItemsChanged);
    store.setHidden(K::openHistory, true);
    EXPECT_EQ(spy.count(), 1);
    // openHistory is visible by default, so hiding it makes 12 + 1 = 13. The names are written
    // sorted because a QSet has no stable order of its own.
    const QStringList hidden = stored("menuBar.hiddenItems");
    EXPECT_EQ(hidden.size(), 13);
    QStringList sorted = hidden;
    sorted.sort();
    EXPECT_EQ(hidden, sorted);
    EXPECT_EQ(stored("menuBar.itemOrder").size(), 17);
    EXPECT_EQ(defaults.object("menuBar.iconStyle").toString(), "default");

    store.setHidden(K::openHistory, true); // same value: still one notification and a write
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(MenuBarCustomizationStoreTest, ResetWritesTheDefaultHiddenListInOrder) {
    MenuBarCustomizationStore store(defaults);
    // Moves the hidden set and the style away from their defaults first, so the reset has
    // something to undo.
    store.setHidden(K::captureArea, true);
    store.setIconStyle(MenuBarIconStyle::cameraFill);
    store.resetToDefaults();
    EXPECT_EQ(
        stored("menuBar.hiddenItems"),
        (QStringList{"captureActiveWindow", "captureApplication", "captureAreaAnnotate", "captureFullscreen",
                     "captureObjectCutout", "captureSmartElement", "cloudUploads", "combineImages",
                     "editVideo", "openAnnotate", "recordApplication", "shortcutList"}));
    EXPECT_EQ(store.iconStyle(), MenuBarIconStyle::default_);
}

// The destination is a gap in the list as it was before the move. Moving {0, 1} to 3 takes out two
// items ahead of the gap, so they go in at 3 - 2 = 1, behind captureOCR. Indexes count hidden
// items too, which is why captureAreaAnnotate appears in a case.
TEST_F(MenuBarCustomizationStoreTest, MoveFollowsTheListMoveRule) {
    struct Case {
        QList<int> sources;
        int destination;
        QList<K> leading;
    };
    const Case cases[] = {
        {{0}, 3, {K::scrollingCapture, K::captureOCR, K::captureArea}},
        {{2}, 0, {K::captureOCR, K::captureArea, K::scrollingCapture}},
        {{0, 1}, 3, {K::captureOCR, K::captureArea, K::scrollingCapture}},
        {{0}, 99, {K::scrollingCapture, K::captureOCR, K::captureAreaAnnotate}},
    };
    for (const Case& c : cases) {
        MenuBarCustomizationStore store(defaults);
        // The cases share one defaults file, so the order is reset before each move; otherwise a
        // case would start from the result of the one before.
        store.resetToDefaults();
        store.moveItem(c.sources, c.destination, G::capture);
        const QList<K> items = store.orderedItems(G::capture);
        EXPECT_EQ(items.mid(0, 3), c.leading) << c.destination;
        EXPECT_EQ(items.size(), 9);
        if (c.destination == 99) {
            EXPECT_EQ(items.last(), K::captureArea) << "beyond the end: last of the group";
        }
    }
}

TEST_F(MenuBarCustomizationStoreTest, MovingInsideToolsKeepsOtherGroupsInPlace) {
    MenuBarCustomizationStore store(defaults);
    const QList<K> before = store.itemOrder();
    store.moveItem({4}, 0, G::tools); // openHistory first
    const QList<K> after = store.itemOrder();
    // Compares by absolute position: the tools items are rearranged only among the slots their
    // group already holds, and an item of another group must not shift by even one.
    for (int i = 0; i < before.size(); ++i)
        if (MenuBarItemKinds::group(before[i]) != G::tools) {
            EXPECT_EQ(after[i], before[i]);
        }
    EXPECT_EQ(store.orderedItems(G::tools).first(), K::openHistory);

    // With the key removed, any write by the next call would show up as a stored value again.
    defaults.remove("menuBar.itemOrder");
    store.moveItem({}, 0, G::tools);
    EXPECT_FALSE(defaults.hasStoredValue("menuBar.itemOrder")) << "an empty move writes nothing";
}

TEST_F(MenuBarCustomizationStoreTest, ApplyConfigurationChangesOnlyWhatIsGivenAndSaves) {
    MenuBarCustomizationStore store(defaults);
    // An empty optional leaves that part as it is, yet saving still writes all three keys, as the
    // last two checks show.
    store.applyConfiguration(std::nullopt, QSet<K>{K::captureOCR}, std::nullopt);
    EXPECT_EQ(store.itemOrder(), MenuBarCustomizationStore::defaultOrder());
    EXPECT_EQ(store.hiddenItems(), QSet<K>{K::captureOCR});
    EXPECT_EQ(stored("menuBar.hiddenItems"), QStringList{"captureOCR"});
    EXPECT_TRUE(defaults.hasStoredValue("menuBar.itemOrder"));
    EXPECT_TRUE(defaults.hasStoredValue("menuBar.iconStyle"));

    // A given order is normalized like a stored one: the repeat and checkForUpdates drop out,
    // openHistory leads, and the other 16 items fill up to 17.
    store.applyConfiguration(QList<K>{K::openHistory, K::checkForUpdates, K::openHistory}, std::nullopt,
                             std::nullopt);
    EXPECT_EQ(store.itemOrder().first(), K::openHistory);
    EXPECT_EQ(store.itemOrder().size(), 17);
}

} // namespace
