/*
 * Shows real Qt windows on an X11 display and checks how X11DesktopWindowList reports their owner,
 * layer and visibility. The X server and window manager act on requests in their own time, so the
 * test polls snapshots until a window reaches the wanted state. It needs a running display and the
 * xprop tool.
 */
#include "Platform/DesktopWindows/X11/X11DesktopWindowList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

std::optional<WindowInfo> find(const DesktopWindowSnapshot& snapshot, quint32 id) {
    for (const auto& w : snapshot.windows)
        if (w.windowID == id)
            return w;
    return std::nullopt;
}

// Polls for up to five seconds, handling Qt events in between so that this process's own windows
// can be mapped and updated. On a timeout it returns the last look even if ready never held, so a
// value alone proves only that the window is listed; callers check the state again.
std::optional<WindowInfo> waitFor(quint32 id, const std::function<bool(const WindowInfo&)>& ready) {
    X11DesktopWindowList list;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (auto w = find(list.snapshot(), id); w && ready(*w))
            return w;
        QTest::qWait(30);
    }
    return find(list.snapshot(), id);
}

TEST(X11DesktopWindowListTest, ListsWindowsWithOwnerLayerAndVisibility) {
    QWidget desktop;
    desktop.resize(200, 150);
    desktop.show();
    // Typed from outside, as a desktop-drawing program types its window.
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("xprop"),
                  {QStringLiteral("-id"), QString::number(desktop.winId()), QStringLiteral("-f"),
                   QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("32a"), QStringLiteral("-set"),
                   QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("_NET_WM_WINDOW_TYPE_DESKTOP")}),
              0);
    QWidget normal;
    normal.resize(120, 80);
    normal.show();

    // The type is set after the window is shown, so an early snapshot may still give another
    // layer. Waiting for visibility alone could return too soon.
    const auto desktopInfo = waitFor(quint32(desktop.winId()), [](const WindowInfo& w) {
        return w.isOnScreen && w.windowLayer == WindowInfo::desktopLayer;
    });
    ASSERT_TRUE(desktopInfo);
    EXPECT_EQ(desktopInfo->windowLayer, WindowInfo::desktopLayer);
    ASSERT_TRUE(desktopInfo->owningApplication);
    EXPECT_FALSE(desktopInfo->owningApplication->bundleIdentifier.isEmpty());
    EXPECT_EQ(desktopInfo->owningApplication->processID, QCoreApplication::applicationPid());

    const auto normalInfo =
        waitFor(quint32(normal.winId()), [](const WindowInfo& w) { return w.isOnScreen; });
    ASSERT_TRUE(normalInfo);
    EXPECT_EQ(normalInfo->windowLayer, WindowInfo::normalLayer);
    EXPECT_TRUE(normalInfo->isOnScreen);

    // A minimised window has to stay in the list with isOnScreen false; if it were dropped,
    // waitFor would return nothing.
    normal.showMinimized();
    const auto minimised =
        waitFor(quint32(normal.winId()), [](const WindowInfo& w) { return !w.isOnScreen; });
    ASSERT_TRUE(minimised);
    EXPECT_FALSE(minimised->isOnScreen);

    // Both windows belong to this process, yet their application may be listed only once.
    const auto snapshot = X11DesktopWindowList().snapshot();
    EXPECT_EQ(std::count(snapshot.applications.begin(), snapshot.applications.end(),
                         *desktopInfo->owningApplication),
              1);
}

} // namespace
