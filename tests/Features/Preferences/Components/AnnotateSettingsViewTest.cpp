/*
 * Checks that AnnotateSettingsView shows its stored preferences, writes back what the user picks,
 * and dims rows that another switch makes pointless. Each test fills a temporary UserDefaults,
 * builds the pane on it, and then works the controls or changes the defaults directly. Switches
 * are looked up by their defaults key, so the same string names the control and the stored value.
 */
#include "Features/Preferences/Components/AnnotateSettingsView.h"
#include "Features/Annotate/Models/AnnotateToolPreference.h"
#include "Features/Preferences/Components/SettingRow.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <gtest/gtest.h>

namespace {

class AnnotatePaneTest : public ::testing::Test {
protected:
    TempHome home;
    UserDefaults defaults{home.filePath("defaults.json")};

    // The row must already carry a QGraphicsOpacityEffect, because the cast does not check the
    // type.
    static double opacity(QWidget* row) {
        return static_cast<QGraphicsOpacityEffect*>(row->graphicsEffect())->opacity();
    }
};

TEST_F(AnnotatePaneTest, FreshInstallationShowsTheDefaults) {
    AnnotateSettingsView pane(defaults);
    EXPECT_EQ(pane.toolPicker()->currentData().toString(), "selection");
    EXPECT_EQ(pane.clipboardPicker()->currentText(), "Ask every time");
    const std::pair<const char*, bool> toggles[] = {
        {"annotate.rememberLastTool", false},
        {"annotate.quickPropertiesSyncEnabled", true},
        {"annotate.combineSaveAsEdit", true},
        {"annotate.cropSnapToEdgesEnabled", true},
        {"annotate.highlighterTextSnappingEnabled", true},
        {"annotate.closeAfterDrag", true},
        {"annotate.bringForwardAfterDrag", false},
    };
    for (const auto& [key, on] : toggles)
        EXPECT_EQ(pane.toggle(key)->isChecked(), on) << key;
    EXPECT_TRUE(pane.defaultToolRow()->isEnabled());
    EXPECT_EQ(opacity(pane.defaultToolRow()), 1.0);
    // Closing after a drag is on by default, and then there is no window to bring forward.
    EXPECT_FALSE(pane.bringForwardRow()->isEnabled());
    // Showing defaults must not store them. Building the pane leaves the defaults empty.
    EXPECT_TRUE(defaults.storedKeys().isEmpty());
}

TEST_F(AnnotatePaneTest, ToolMenuOffersTheElevenInlineToolsWithSymbols) {
    AnnotateSettingsView pane(defaults);
    QComboBox* picker = pane.toolPicker();
    ASSERT_EQ(picker->count(), 11);
    EXPECT_EQ(picker->itemData(0).toString(), "selection");
    EXPECT_EQ(picker->itemData(10).toString(), "watermark");
    for (int i = 0; i < picker->count(); ++i)
        EXPECT_FALSE(picker->itemIcon(i).isNull()) << i;
    picker->setCurrentIndex(4);
    // Qt sends activated() for a choice made by the user and not for setCurrentIndex(), so the
    // test sends it by hand.
    Q_EMIT picker->activated(4);
    EXPECT_EQ(defaults.string("annotate.defaultTool"), "arrow");
}

// Turning a row off changes only its look and whether it can be used. The stored value stays, so
// "pencil" is back when the row is enabled again.
TEST_F(AnnotatePaneTest, DependentRowsFollowTheirSwitchesAndKeepTheirValues) {
    defaults.set("annotate.defaultTool", "pencil");
    defaults.set("annotate.bringForwardAfterDrag", true);
    AnnotateSettingsView pane(defaults);

    pane.toggle("annotate.rememberLastTool")->click();
    // Remembering the last tool makes a default tool pointless, so its row is disabled and drawn
    // at half opacity.
    EXPECT_FALSE(pane.defaultToolRow()->isEnabled());
    EXPECT_EQ(opacity(pane.defaultToolRow()), 0.5);
    EXPECT_EQ(defaults.string("annotate.defaultTool"), "pencil");
    pane.toggle("annotate.rememberLastTool")->click();
    EXPECT_TRUE(pane.defaultToolRow()->isEnabled());
    EXPECT_EQ(pane.toolPicker()->currentData().toString(), "pencil");

    // This switch starts on, so the click turns it off and frees the row that depends on it.
    pane.toggle("annotate.closeAfterDrag")->click();
    EXPECT_TRUE(pane.bringForwardRow()->isEnabled());
    EXPECT_TRUE(pane.toggle("annotate.bringForwardAfterDrag")->isChecked());
    // A change made elsewhere (an import, the editor) moves the rows too.
    defaults.set("annotate.closeAfterDrag", true);
    // Here the change comes from the defaults and not from a click, so the pane has to watch them
    // to keep the row right.
    EXPECT_FALSE(pane.bringForwardRow()->isEnabled());
    EXPECT_TRUE(defaults.boolValue("annotate.bringForwardAfterDrag"));
}

// "crop" is a stored tool the menu does not offer. The picker shows nothing instead of choosing
// another entry, and the stored value is not overwritten, while initialTool() falls back to
// selection.
TEST_F(AnnotatePaneTest, ToolOutsideTheMenuShowsNoSelectionAndIsKept) {
    defaults.set("annotate.defaultTool", "crop");
    AnnotateSettingsView pane(defaults);
    EXPECT_EQ(pane.toolPicker()->currentIndex(), -1);
    EXPECT_EQ(defaults.string("annotate.defaultTool"), "crop");
    EXPECT_EQ(AnnotateToolPreference::initialTool(defaults), AnnotationToolType::selection);
}

} // namespace
