#include "Shared/Services/DesktopIconManager.h"

#include <gtest/gtest.h>

namespace {

CaptureWindow window(quint32 id, std::optional<qint32> pid, CaptureWindowType type, int layer,
                     bool onScreen) {
    CaptureWindow w;
    w.windowID = id;
    w.pid = pid;
    w.type = type;
    w.layer = layer;
    w.isOnScreen = onScreen;
    return w;
}

std::vector<quint32> ids(const std::vector<CaptureWindow>& windows) {
    std::vector<quint32> out;
    for (const auto& w : windows)
        out.push_back(w.windowID);
    return out;
}

std::vector<qint32> pids(const std::vector<CaptureApplication>& apps) {
    std::vector<qint32> out;
    for (const auto& a : apps)
        out.push_back(a.processID);
    return out;
}

using T = CaptureWindowType;
constexpr int desktopLayer = -2147483603;

// The file manager draws the desktop (10), conky a widget (20), an editor its window (30); a
// second file manager whose class differs in case (40) draws no desktop.
const ShareableContent content{
    {},
    {
        window(1, 10, T::desktop, desktopLayer, true), // the desktop with its icons
        window(2, 10, T::normal, 0, true),             // a file manager window
        window(3, 10, T::normal, 0, false),            // minimised
        window(4, 10, T::dock, 20, true), // the host's panel: neither icons nor a window of its own
        window(5, 20, T::normal, 0, true), window(6, 20, T::normal, 0, false),
        window(7, std::nullopt, T::desktop, desktopLayer, true), window(8, 30, T::normal, 0, true),
        window(9, 40, T::normal, 0, true),
        window(11, 50, T::normal, 0, true), // a process the snapshot lists no application for
    },
    {{10, "Pcmanfm", "pcmanfm"},
     {20, "Conky", "conky"},
     {30, "Gedit", "gedit"},
     {40, "pcmanfm", "pcmanfm"},
     {10, "Pcmanfm", "pcmanfm"},
     {21, "conky", "conky"}}};

TEST(DesktopIconManager, SelectionsOverOneSnapshot) {
    const DesktopIconManager& m = DesktopIconManager::shared();
    EXPECT_EQ(pids(m.getFinderApps(content)), (std::vector<qint32>{10, 10}))
        << "listed twice, returned twice";
    EXPECT_EQ(ids(m.getVisibleFinderWindows(content)), std::vector<quint32>{2});
    EXPECT_EQ(ids(m.getDesktopIconWindows(content)), std::vector<quint32>{1});
    EXPECT_EQ(pids(m.getWidgetApps(content)), std::vector<qint32>{20}) << "the class is compared exactly";
    EXPECT_EQ(ids(m.getWidgetWindows(content)), std::vector<quint32>{5}) << "the hidden one is left alone";
}

TEST(DesktopIconManager, SnapshotsWithoutAHost) {
    const DesktopIconManager& m = DesktopIconManager::shared();
    const ShareableContent empty;
    const ShareableContent noDesktop{{}, {window(2, 10, T::normal, 0, true)}, {{10, "Pcmanfm", "pcmanfm"}}};
    // Unlisted, the drawing process owns nothing: no owner, no host.
    const ShareableContent unlisted{{}, {window(1, 10, T::desktop, desktopLayer, true)}, {}};
    // A widget host drawing on the desktop layer stays a widget.
    const ShareableContent widgetDesktop{
        {}, {window(9, 20, T::desktop, desktopLayer, true)}, {{20, "Conky", "c"}}};
    for (const ShareableContent* c : {&empty, &noDesktop, &unlisted, &widgetDesktop}) {
        EXPECT_TRUE(m.getFinderApps(*c).empty());
        EXPECT_TRUE(m.getVisibleFinderWindows(*c).empty());
        EXPECT_TRUE(m.getDesktopIconWindows(*c).empty());
    }
    EXPECT_EQ(ids(m.getWidgetWindows(widgetDesktop)), std::vector<quint32>{9});
}

// What both engines leave out, for each setting.
TEST(DesktopIconManager, ExclusionsForTheSettings) {
    const struct {
        bool icons, widgets;
        std::vector<qint32> processes;
        std::vector<quint32> excepted, windows;
    } cases[] = {
        {false, false, {}, {}, {}},
        {true, false, {10, 10}, {2}, {1}},
        {false, true, {20}, {}, {5}},
        {true, true, {10, 10, 20}, {2}, {1, 5}},
    };
    for (const auto& c : cases) {
        const auto e = DesktopIconManager::shared().exclusions(content, c.icons, c.widgets);
        EXPECT_EQ(e.excludedProcessIDs, c.processes) << c.icons << c.widgets;
        EXPECT_EQ(e.exceptedWindowIDs, c.excepted) << c.icons << c.widgets;
        EXPECT_EQ(e.excludedWindowIDs, c.windows) << c.icons << c.widgets;
    }
}

} // namespace
