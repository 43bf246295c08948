/*
 * Drives the menu bar settings pane through its own buttons, tiles and switches and checks the
 * effect on the real store, the defaults file and the icon file. The file dialog and the error
 * message are replaced by callbacks that answer at once and count their calls, so nothing waits
 * for a user. Clicks and drags travel from the pane to the store, and the pane's rows must then
 * match the store's order. The pane is never shown; visibility is asked relative to it and tiles
 * are grabbed as images.
 */
#include "App/MenuBarSettingsView.h"
#include "App/MenuBarCustomizationStore.h"
#include "App/MenuBarIconRenderer.h"
#include "App/MenuBarItemRow.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Styles/DesignTokens.h"
#include "support/TempHome.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using Style = MenuBarIconStyle;

class MenuBarPaneTest : public ::testing::Test {
protected:
    // The order of these members matters: defaults and renderer take paths from home, and store is
    // built on defaults.
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};
    MenuBarCustomizationStore store{defaults};
    MenuBarIconRenderer renderer{home.filePath("support")};
    // The file the next dialog will pick. Empty stands for a cancelled dialog, in which case the
    // callback is not called at all.
    std::optional<QString> chosen;
    int dialogs = 0;
    int errors = 0;

    // The callbacks capture this and the store and renderer go in as pointers, so the fixture must
    // outlive the pane; a pane local to the test body does not outlast it.
    MenuBarSettingsView::Dependencies deps() {
        return {&store, &renderer,
                [this](QWidget*, std::function<void(QString)> picked) {
                    ++dialogs;
                    if (chosen)
                        picked(*chosen);
                },
                [this](QWidget*) { ++errors; }};
    }
    // The format argument decides the content whatever the name says, which lets a test put JPEG
    // data under a .png name.
    QString png(const QString& name, const QColor& color, const char* format = "PNG") {
        QImage image(18, 18, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = home.filePath(name);
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QString customPath() const { return home.filePath("support/MenuBarIcon/custom.png"); }
};

// A title is the style's raw name with only its first letter in upper case: photoOnRectangle
// becomes Photoonrectangle, with the inner capitals lost.
TEST_F(MenuBarPaneTest, TileTitlesNameTheStyles) {
    const std::pair<Style, const char*> titles[] = {
        {Style::default_, "Default"},
        {Style::cameraViewfinder, "Cameraviewfinder"},
        {Style::cameraFill, "Camerafill"},
        {Style::scissors, "Scissors"},
        {Style::photoOnRectangle, "Photoonrectangle"},
        {Style::custom, "Custom"},
    };
    MenuBarSettingsView pane(deps());
    for (const auto& [style, title] : titles) {
        EXPECT_EQ(MenuBarSettingsView::iconTitle(style), title);
        EXPECT_EQ(pane.tile(style)->accessibleName(), title);
    }
}

TEST_F(MenuBarPaneTest, ButtonsShowTheirTexts) {
    MenuBarSettingsView pane(deps());
    // The label ends in the single ellipsis character, not three dots, so the comparison needs
    // that exact code point.
    EXPECT_EQ(pane.importButton()->text(), QString::fromUtf8("Import PNG\u2026"));
    EXPECT_EQ(pane.resetButton()->text(), QStringLiteral("Reset to Defaults"));
}

TEST_F(MenuBarPaneTest, CustomTileImportsRefusesAndRemoves) {
    MenuBarSettingsView pane(deps());
    EXPECT_TRUE(pane.tile(Style::custom)->showsAddAction());
    // isVisibleTo asks whether the button would show if the pane did. Plain isVisible would be
    // false throughout, since the pane is never shown.
    EXPECT_FALSE(pane.importButton()->isVisibleTo(&pane));

    // Cancelled: nothing changes.
    pane.tile(Style::custom)->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(store.iconStyle(), Style::default_);
    EXPECT_FALSE(pane.tile(Style::custom)->isSelected());

    chosen = png("magenta.png", Qt::magenta);
    // With no icon yet, one click on the tile opens the dialog, imports the file and selects the
    // custom style.
    pane.tile(Style::custom)->click();
    EXPECT_EQ(store.iconStyle(), Style::custom);
    EXPECT_EQ(defaults.string(MenuBarCustomizationStore::iconStyleKey), "custom");
    ASSERT_TRUE(QFile::exists(customPath()));
    EXPECT_FALSE(pane.tile(Style::custom)->showsAddAction());
    EXPECT_TRUE(pane.importButton()->isVisibleTo(&pane));
    // Keeps the bytes of the good icon, to prove later that the refused import did not touch them.
    const QByteArray stored = readTestFile(customPath());

    // A JPEG under a PNG name is refused and the icon before it stays.
    chosen = png("photo.png", Qt::green, "JPG");
    pane.importButton()->click();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(readTestFile(customPath()), stored);
    EXPECT_EQ(store.iconStyle(), Style::custom);

    // With an icon, the custom tile selects at once.
    pane.tile(Style::scissors)->click();
    EXPECT_EQ(store.iconStyle(), Style::scissors);
    EXPECT_FALSE(pane.importButton()->isVisibleTo(&pane));
    pane.tile(Style::custom)->click();
    EXPECT_EQ(store.iconStyle(), Style::custom);
    // The three dialogs are the cancelled click, the first import and the refused one. Selecting
    // the tile while an icon exists opens none.
    EXPECT_EQ(dialogs, 3);

    // Removing the icon while its style is selected also returns the style to the default, since
    // custom would have no file behind it.
    pane.removeButton()->click();
    EXPECT_EQ(store.iconStyle(), Style::default_);
    EXPECT_FALSE(QFile::exists(customPath()));
    EXPECT_TRUE(pane.tile(Style::custom)->showsAddAction());
}

TEST_F(MenuBarPaneTest, TilesDrawTheDashedAddTileAndTheSelectionRing) {
    MenuBarSettingsView pane(deps());
    const QColor accent = PlatformColors::accent();
    // Adds up the differences of the three colour channels and accepts less than 60, so smoothed
    // edges still match. A difference of 20 in each channel already fails.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               60;
    };
    const QImage selected = pane.tile(Style::default_)->grab().toImage();
    ASSERT_TRUE(selected.save(home.filePath("tile-selected.png")));
    EXPECT_TRUE(near(selected.pixelColor(23, 2), accent)); // the ring along the top edge
    const QImage plain = pane.tile(Style::scissors)->grab().toImage();
    // The same point on an unselected tile must not have the accent colour, or the check above
    // would pass without any ring.
    EXPECT_FALSE(near(plain.pixelColor(23, 2), accent));

    // The dashed edge: along the top, stroke and gap alternate.
    const QImage add = pane.tile(Style::custom)->grab().toImage();
    ASSERT_TRUE(add.save(home.filePath("tile-add.png")));
    // The corner pixel serves as the background, as the edge being tested does not reach it.
    const QColor background = add.pixelColor(0, 0);
    const auto stroked = [&](int x) { return !near(add.pixelColor(x, 2), background); };
    int changes = 0;
    // Counts changes between neighbouring pixels along the top. A solid line or no line at all
    // gives 0; four changes need at least two dashes or gaps in this stretch.
    for (int x = 12; x < 34; ++x)
        changes += stroked(x) != stroked(x + 1);
    EXPECT_GE(changes, 4);
}

} // namespace

namespace {

using ItemKind = MenuBarItemKind;
using Group = MenuBarItemGroup;

TEST_F(MenuBarPaneTest, GroupsListTheirItemsAndSwitchesHideThem) {
    MenuBarSettingsView pane(deps());
    EXPECT_EQ(pane.shownOrder(Group::capture).size(), 9);
    EXPECT_EQ(pane.shownOrder(Group::recording).size(), 2);
    EXPECT_EQ(pane.shownOrder(Group::tools).size(), 6);
    // checkForUpdates belongs to no group and therefore gets no row; asking for it returns null
    // rather than failing.
    EXPECT_EQ(pane.row(ItemKind::checkForUpdates), nullptr);

    const QList<ItemKind> capture = pane.shownOrder(Group::capture);
    // A click toggles, so items that are already hidden are passed over; clicking them would make
    // them visible. By default this leaves three of the nine to click.
    for (ItemKind item : capture)
        if (!store.isHidden(item))
            pane.row(item)->visibilitySwitch()->click();
    for (ItemKind item : capture)
        EXPECT_TRUE(store.isHidden(item));
    EXPECT_EQ(pane.shownOrder(Group::capture), capture); // hidden rows keep their places
    pane.row(capture.first())->visibilitySwitch()->click();
    EXPECT_FALSE(store.isHidden(capture.first()));
}

TEST_F(MenuBarPaneTest, DraggingOntoARowTakesItsPlaceWithinTheGroup) {
    MenuBarSettingsView pane(deps());
    const QList<ItemKind> start = store.orderedItems(Group::capture);
    // The numbers are positions in the default order. Dropping 0 onto 2 gives 1, 2, 0: the item
    // takes the target's place and the ones between move up, the order moveItem gives for {0} and
    // destination 3. Dragging upwards lands in front of the target, and a drop on itself changes
    // nothing.
    const struct {
        int from, onto;
        QList<int> expected;
    } cases[] = {
        {0, 2, {1, 2, 0, 3}},
        {2, 0, {2, 0, 1, 3}},
        {1, 1, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        store.resetToDefaults();
        pane.beginDrag(start[c.from]);
        EXPECT_TRUE(pane.dragEntered(start[c.onto]));
        pane.endDrag();
        QList<ItemKind> expected;
        for (int i : c.expected)
            expected << start[i];
        EXPECT_EQ(store.orderedItems(Group::capture).mid(0, 4), expected) << c.from << " onto " << c.onto;
        // The store was reset directly, not through the pane, so this also shows that the rows
        // follow changes made elsewhere.
        EXPECT_EQ(pane.shownOrder(Group::capture), store.orderedItems(Group::capture));
    }
    // Another group's row takes the drop and moves nothing; no drag, no drop.
    store.resetToDefaults();
    pane.beginDrag(start[0]);
    EXPECT_TRUE(pane.dragEntered(store.orderedItems(Group::tools).first()));
    pane.endDrag();
    EXPECT_EQ(store.orderedItems(Group::capture), start);
    // endDrag has cleared the dragged item, so a row entered now has nothing to accept.
    EXPECT_FALSE(pane.dragEntered(start[1]));
}

TEST_F(MenuBarPaneTest, ResetRestoresOrderHiddenSetAndStyleButKeepsTheIconFile) {
    chosen = png("magenta.png", Qt::magenta);
    MenuBarSettingsView pane(deps());
    pane.tile(Style::custom)->click();
    // Taken before the drag, because the later steps address rows by their original positions.
    const QList<ItemKind> start = store.orderedItems(Group::tools);
    pane.beginDrag(start[0]);
    pane.dragEntered(start[3]);
    pane.endDrag();
    pane.row(start[1])->visibilitySwitch()->click();
    pane.resetButton()->click();
    EXPECT_EQ(store.orderedItems(Group::tools), start);
    EXPECT_EQ(store.hiddenItems(), MenuBarCustomizationStore::defaultHiddenItems());
    EXPECT_EQ(store.iconStyle(), Style::default_);
    // The reset deselects the custom style without deleting its file, so the user can choose that
    // icon again without another import.
    EXPECT_TRUE(QFile::exists(customPath()));
    EXPECT_EQ(pane.shownOrder(Group::tools), start);
}

} // namespace
