/*
 * Runs the cheat sheet on a real X display beside a real second application, for what a fake
 * monitor cannot show: where the focus stays and who receives a key. An xmessage window is started
 * and activated, the sheet is shown over it, and xdotool then sends Escape to whatever has the
 * focus. Both tools and a window manager that honours activation must be present.
 */
#include "Features/Shortcuts/ShortcutOverlayManager.h"
#include "Features/Shortcuts/ShortcutOverlayView.h"
#include "Platform/Keyboard/X11/XInputKeyEventMonitor.h"
#include "Platform/WindowSystem/WindowSystem.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Keeps the event loop running while the X server and the window manager catch up, which a plain
// sleep would not do.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QTest::qWait(20);
}

std::vector<ShortcutOverlaySection> oneSection() {
    ShortcutOverlayItem item;
    item.id = "global-area";
    item.icon = "rectangle.dashed";
    item.title = "Rovozizoro";
    item.display = ShortcutOverlayItem::Keycaps{{"Super", "Shift", "A"}};
    return {{"capture", "Capture", {item}}};
}

} // namespace

// Another application has the focus: the cheat sheet leaves it there, and an Escape pressed there
// closes the sheet while the application still receives it.
TEST(ShortcutOverlayX11, EscapeInAnotherApplicationClosesWithoutTakingIt) {
    QProcess other;
    other.start("xmessage", {"-geometry", "+10+10", "-name", "other-app", "another application"});
    ASSERT_TRUE(other.waitForStarted(3000));

    XInputKeyEventMonitor monitor;
    ShortcutOverlayManager manager({oneSection, [] { return false; }, [] {}, &monitor,
                                    [] { return WindowSystem::hasCompositingManager(); }});
    settle(600);
    QProcess::execute("xdotool", {"search", "--sync", "--class", "Xmessage", "windowactivate", "--sync"});
    manager.show();
    settle(300);
    ASSERT_TRUE(manager.isVisible());
    EXPECT_FALSE(manager.panel()->isActiveWindow());
    EXPECT_EQ(manager.panel()->geometry(), ShortcutOverlayManager::activeScreen()->geometry());

    // No compositing manager on the test display: the backdrop is opaque.
    if (!WindowSystem::hasCompositingManager()) {
        // A pixel near the corner belongs to the backdrop, not the card.
        const QImage shot = manager.panel()->grab().toImage();
        EXPECT_EQ(shot.pixelColor(5, 5).alpha(), 255);
    }
    const QString dir = qEnvironmentVariable("ZR_BINARY_DIR", QDir::tempPath()) + "/test-artifacts";
    QDir().mkpath(dir);
    manager.panel()->grab().save(dir + "/shortcut-cheat-sheet-x11.png");

    ASSERT_EQ(QProcess::execute("xdotool", {"key", "Escape"}), 0);
    // The key comes back through the X server, so the close is polled for instead of checked at
    // once.
    EXPECT_TRUE(waitUntil([&] { return !manager.isVisible(); }, 3000));
    EXPECT_FALSE(monitor.isRunning());
    EXPECT_EQ(other.state(), QProcess::Running); // it kept its window and its key
    other.terminate();
    other.waitForFinished(2000);
}
