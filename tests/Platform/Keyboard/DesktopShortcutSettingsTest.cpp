/*
 * Checks how desktop shortcuts written by GTK and KDE become ShortcutConfig values, first as
 * single accelerator strings and then from a whole KDE settings file. Both forms are read in the
 * system-wide domain, where Super or Meta is command and Alt is option. Text that names no usable
 * key gives no value.
 */
#include "Platform/Keyboard/LinuxDesktopShortcutSettings.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace ModifierBits;

TEST(DesktopAccelerators, GtkAndKdeFormsInTheSystemWideDomain) {
    EXPECT_EQ(DesktopAccelerators::fromGtk("Print"), (ShortcutConfig{108, 0}));
    EXPECT_EQ(DesktopAccelerators::fromGtk("<Shift>Print"), (ShortcutConfig{108, shift}));
    EXPECT_EQ(DesktopAccelerators::fromGtk("<Super><Shift>s"), (ShortcutConfig{1, command | shift}));
    // Primary means Ctrl, as the next case shows. The capital R adds no shift: the result is key
    // 15 with control and option alone.
    EXPECT_EQ(DesktopAccelerators::fromGtk("<Primary><Alt>R"), (ShortcutConfig{15, control | option}));
    EXPECT_EQ(DesktopAccelerators::fromGtk("<Ctrl><Shift><Alt>R"),
              (ShortcutConfig{15, control | option | shift}));
    EXPECT_FALSE(DesktopAccelerators::fromGtk(""));
    EXPECT_FALSE(DesktopAccelerators::fromGtk("disabled"));
    EXPECT_FALSE(DesktopAccelerators::fromGtk("<Bogus>a"));
    EXPECT_EQ(DesktopAccelerators::fromKde("Meta+Shift+Print"), (ShortcutConfig{108, command | shift}));
    EXPECT_EQ(DesktopAccelerators::fromKde("Ctrl+Alt+R"), (ShortcutConfig{15, control | option}));
    EXPECT_FALSE(DesktopAccelerators::fromKde("none"));
    // A modifier alone is no shortcut key here.
    EXPECT_FALSE(DesktopAccelerators::fromKde("Meta+Shift"));
    EXPECT_FALSE(DesktopAccelerators::fromGtk("<Super>Shift_L"));
}

TEST(LinuxDesktopShortcutSettings, ReadsSpectacleShortcutsOfKde) {
    TempHome home;
    const QString path = home.filePath("kglobalshortcutsrc");
    // Each value holds the current keys, the default keys and a label, split by commas. A tab
    // within the first part separates two bindings of one action.
    writeTestFile(path, "[kwin]\nExpose=Ctrl+F9,Ctrl+F9,Toggle Present Windows\n\n"
                        "[org.kde.spectacle.desktop]\n"
                        "FullScreenScreenShot=Shift+Print,Shift+Print,Capture Entire Desktop\n"
                        "RectangularRegionScreenShot=Meta+Shift+Print\tMeta+Shift+S,Meta+Shift+Print,Capture "
                        "Rectangular Region\n"
                        "RecordRegion=none,Meta+Shift+R,Record Rectangular Region\n"
                        "Unrelated=Meta+U,none,Something\n");
    LinuxDesktopShortcutSettings settings(path);
    const auto reading = settings.readKde();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->source, "kglobalshortcutsrc");
    // The group has four entries but Unrelated is left out, as is the entry of the kwin group.
    ASSERT_EQ(reading->shortcuts.size(), 3u);
    EXPECT_EQ(reading->shortcuts[0].actionId, "kde:FullScreenScreenShot");
    EXPECT_EQ(reading->shortcuts[0].displayName, "Capture Entire Desktop");
    EXPECT_EQ(reading->shortcuts[0].bindings, (std::vector<ShortcutConfig>{{108, shift}}));
    EXPECT_EQ(reading->shortcuts[1].bindings,
              (std::vector<ShortcutConfig>{{108, command | shift}, {1, command | shift}}));
    // The current keys are "none", so the action is listed without a binding; its default,
    // Meta+Shift+R, is not used instead.
    EXPECT_TRUE(reading->shortcuts[2].bindings.empty());

    LinuxDesktopShortcutSettings missing(home.filePath("nothing"));
    // A missing file gives no reading at all, which differs from a reading with no shortcuts.
    EXPECT_FALSE(missing.readKde());
}
