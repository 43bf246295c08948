#include "Shared/Services/DesktopIconManager.h"

#include <gtest/gtest.h>

namespace {

RunningApplicationInfo app(const char* id, qint64 pid) {
    return RunningApplicationInfo{QLatin1String(id), pid};
}

WindowInfo window(quint32 id, std::optional<RunningApplicationInfo> owner, int layer, bool onScreen) {
    return WindowInfo{id, std::move(owner), layer, onScreen};
}

std::vector<quint32> ids(const std::vector<WindowInfo>& windows) {
    std::vector<quint32> out;
    for (const auto& w : windows)
        out.push_back(w.windowID);
    return out;
}

class DesktopIconManagerTest : public ::testing::Test {
protected:
    const RunningApplicationInfo files = app("Pcmanfm", 10);
    const RunningApplicationInfo conky = app("Conky", 20);
    const RunningApplicationInfo editor = app("Gedit", 30);
    DesktopWindowSnapshot content{
        {files, conky, editor, app("pcmanfm", 40), files},
        {
            window(1, files, WindowInfo::desktopLayer, true), // the desktop with its icons
            window(2, files, WindowInfo::normalLayer, true),  // a file manager window
            window(3, files, WindowInfo::normalLayer, false), // minimised
            window(4, conky, WindowInfo::normalLayer, true),
            window(5, conky, WindowInfo::normalLayer, false),
            window(6, std::nullopt, WindowInfo::desktopLayer, true),
            window(7, editor, WindowInfo::normalLayer, true),
            window(8, app("pcmanfm", 40), WindowInfo::normalLayer, true),
        }};
    DesktopIconManager& manager = DesktopIconManager::shared();
};

TEST_F(DesktopIconManagerTest, TheDesktopHostIsLeftOutButItsWindowsStay) {
    const auto apps = manager.getFinderApps(content);
    ASSERT_EQ(apps.size(), 2u); // listed twice, returned twice
    EXPECT_EQ(apps[0], files);
    EXPECT_EQ(ids(manager.getVisibleFinderWindows(content)), std::vector<quint32>{2});
    EXPECT_EQ(ids(manager.getDesktopIconWindows(content)), std::vector<quint32>{1});
}

TEST_F(DesktopIconManagerTest, WidgetHostsAreLeftOutWhole) {
    const auto apps = manager.getWidgetApps(content);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0], conky);
    EXPECT_EQ(ids(manager.getWidgetWindows(content)), std::vector<quint32>{4});
}

TEST_F(DesktopIconManagerTest, WithoutADesktopWindowThereIsNoHost) {
    DesktopWindowSnapshot plain{{files, editor}, {window(2, files, WindowInfo::normalLayer, true)}};
    EXPECT_TRUE(manager.getFinderApps(plain).empty());
    EXPECT_TRUE(manager.getVisibleFinderWindows(plain).empty());
    EXPECT_TRUE(manager.getDesktopIconWindows(plain).empty());
    EXPECT_TRUE(manager.getWidgetApps(DesktopWindowSnapshot{}).empty());
}

TEST_F(DesktopIconManagerTest, AWidgetHostDrawingOnTheDesktopLayerStaysAWidget) {
    DesktopWindowSnapshot widgets{{conky}, {window(9, conky, WindowInfo::desktopLayer, true)}};
    EXPECT_TRUE(manager.getFinderApps(widgets).empty());
    EXPECT_EQ(ids(manager.getWidgetWindows(widgets)), std::vector<quint32>{9});
}

} // namespace
