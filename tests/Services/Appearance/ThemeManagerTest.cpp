/*
 * Checks how the stored preference and the desktop's colour scheme combine into the appearance in
 * use, and where window chrome is placed. Each theme test builds a `ThemeManager` over a fresh
 * defaults file and a fake desktop, changes one of the two, then reads the result and counts the
 * signals at once, since they are emitted synchronously.
 */
#include "Services/Appearance/ThemeManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/FakeSystemAppearance.h"
#include "support/TempHome.h"

#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

class ThemeManagerTest : public ::testing::Test {
protected:
    TempHome home;
    // Must stay below `home`: members are initialised in order, and the file's path comes from it.
    UserDefaults defaults{home.filePath("d.json")};
    FakeSystemAppearance system;
};

TEST_F(ThemeManagerTest, SystemPreferenceFollowsTheDesktop) {
    system.setColorScheme(ColorScheme::dark);
    ThemeManager theme(defaults, system);
    EXPECT_EQ(theme.preferredAppearance(), AppearanceMode::system);
    EXPECT_EQ(theme.systemAppearance(), ColorScheme::dark);
    // Empty while the preference is the system one: the window is not forced to a scheme.
    EXPECT_EQ(theme.windowAppearance(), std::nullopt);
    QSignalSpy spy(&theme, &ThemeManager::systemAppearanceChanged);
    system.setColorScheme(ColorScheme::light);
    EXPECT_EQ(theme.systemAppearance(), ColorScheme::light);
    EXPECT_EQ(spy.size(), 1);
}

TEST_F(ThemeManagerTest, AForcedSchemeIgnoresTheDesktopAndPublishesThePreference) {
    ThemeManager theme(defaults, system);
    QSignalSpy scheme(&theme, &ThemeManager::systemAppearanceChanged);
    QSignalSpy preference(&theme, &ThemeManager::preferredAppearanceChanged);
    theme.setPreferredAppearance(AppearanceMode::light); // light already: scheme unchanged
    EXPECT_EQ(scheme.size(), 0);
    EXPECT_EQ(preference.size(), 1);
    EXPECT_EQ(theme.windowAppearance(), ColorScheme::light);
    EXPECT_EQ(defaults.string(ThemeManager::appearanceModeKey), "Light");
    theme.setPreferredAppearance(AppearanceMode::dark);
    system.setColorScheme(ColorScheme::light);
    // The forced dark wins although the desktop reports light.
    EXPECT_EQ(theme.systemAppearance(), ColorScheme::dark);
}

TEST_F(ThemeManagerTest, UnknownStoredModeReadsAsSystem) {
    // The stored spelling is "Light", so this lower-case value is not recognised.
    defaults.set(ThemeManager::appearanceModeKey, "light");
    ThemeManager theme(defaults, system);
    EXPECT_EQ(theme.preferredAppearance(), AppearanceMode::system);
}

TEST(WindowChrome, TrafficLightsAndSurfaces) {
    QWidget window;
    // Declared after `window` so that they are destroyed first; otherwise the parent would delete
    // buttons that live on the stack.
    QPushButton close(&window), minimize(&window), zoom(&window);
    for (QPushButton* b : {&close, &minimize, &zoom})
        b->setFixedSize(14, 14);
    layoutTrafficLights(&close, &minimize, &zoom, TrafficLightConfiguration::defaults());
    EXPECT_EQ(close.pos(), QPoint(12, 3));
    EXPECT_EQ(minimize.pos(), QPoint(12 + 14 + 8, 3));
    EXPECT_EQ(zoom.pos(), QPoint(12 + 14 + 8 + 14 + 8, 3));
    // The row ends at 56 + 14 = 70, and the inset leaves another 12 after it.
    EXPECT_EQ(TrafficLightConfiguration::trafficLightsInset(), 82);
    EXPECT_EQ(WindowSurfacePalette::backgroundColor(AppearanceMode::dark), WindowSurfacePalette::darkBase());
    // Compared in hundredths, because QColor stores its channels as integers and `redF()` need not
    // return exactly 0.95.
    EXPECT_EQ(qRound(WindowSurfacePalette::lightBase().redF() * 100), 95);
}

} // namespace
