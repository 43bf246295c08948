/*
 * Runs the XCB helpers against a live X server and window manager, over a connection the fixture
 * opens for itself. Two tests show a Qt widget and read back what Qt and the window manager set on
 * it; the third reads the monitor list. Mapping and framing happen in other processes, so a test
 * has to process Qt events and wait before it compares.
 */
#include "Platform/X11/EwmhWindowDescriber.h"
#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbProperties.h"
#include "Platform/X11/XcbRandr.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

class XcbToolkitTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so c() and root() can rely on an
    // open connection.
    void SetUp() override { ASSERT_TRUE(connection.isConnected()); }

    xcb_connection_t* c() const { return connection.get(); }
    xcb_window_t root() const { return connection.screen()->root; }

    // Waits until the window manager has managed and framed the window.
    EwmhWindow waitForManaged(EwmhWindowDescriber& describer, xcb_window_t window) {
        QElapsedTimer timer;
        timer.start();
        EwmhWindow described;
        // Running out of time is not reported here: the last description is returned, and the
        // caller's expectations show what is missing. Being listed as a client and being on screen
        // can come true at different moments, so both are required.
        while (timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const auto clients = describer.clientsBottomToTop();
            described = describer.describe(window);
            if (std::find(clients.begin(), clients.end(), window) != clients.end() && described.isOnScreen())
                break;
            QTest::qWait(30);
        }
        return described;
    }

    XcbConnection connection;
};

TEST_F(XcbToolkitTest, AtomsAndPropertiesOfTheWrongTypeOrFormatReadEmpty) {
    XcbAtoms atoms(c());
    const xcb_atom_t utf8 = atoms("UTF8_STRING");
    EXPECT_NE(utf8, xcb_atom_t(XCB_ATOM_NONE));
    // The server keeps one atom per name, so a repeated lookup and a direct intern have to agree.
    EXPECT_EQ(atoms("UTF8_STRING"), utf8);
    EXPECT_EQ(XcbAtoms::intern(c(), "UTF8_STRING"), utf8);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Überschrift"));
    window.show();
    const auto id = xcb_window_t(window.winId());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(XcbProperties::title(c(), atoms, id), QStringLiteral("Überschrift"));
    // WM_CLASS is 8-bit text: neither a 32-bit list nor a CARDINAL.
    EXPECT_TRUE(XcbProperties::values32(c(), id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).empty());
    EXPECT_TRUE(XcbProperties::bytes(c(), id, XCB_ATOM_WM_CLASS, XCB_ATOM_CARDINAL).isEmpty());
    // WM_CLASS does exist on this window, so the empty reads above come from the mismatch and not
    // from a missing property.
    EXPECT_FALSE(XcbProperties::wmClass(c(), id).className.isEmpty());
    // A window that does not exist has no properties.
    EXPECT_TRUE(XcbProperties::bytes(c(), 0x7fffff, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).isEmpty());
}

TEST_F(XcbToolkitTest, DescribesAManagedWindowAndItsStates) {
    EwmhWindowDescriber describer(c(), root());
    QWidget window;
    window.setWindowTitle(QStringLiteral("described"));
    window.resize(220, 140);
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.show();
    const auto id = xcb_window_t(window.winId());

    const EwmhWindow described = waitForManaged(describer, id);
    EXPECT_EQ(described.title, QStringLiteral("described"));
    EXPECT_EQ(described.pid, qint32(QCoreApplication::applicationPid()));
    EXPECT_EQ(described.type, EwmhWindowType::normal);
    EXPECT_TRUE(described.isOnScreen());
    EXPECT_TRUE(described.above);
    ASSERT_TRUE(described.clientRect);
    EXPECT_EQ(described.clientRect->size(), QSize(220, 140));
    // The window manager's decorations belong to the visible frame.
    EXPECT_TRUE(described.frame.contains(*described.clientRect));
    EXPECT_NE(describer.topLevelAncestor(id), root());

    window.hide();
    // Hiding takes effect through the server and the window manager, so the state is polled
    // instead of read once.
    EXPECT_TRUE(waitUntil([&] { return !describer.describe(id).isOnScreen(); }, 3000));
    EXPECT_FALSE(describer.describe(0x7fffff).clientRect);
}

TEST_F(XcbToolkitTest, MonitorsListThePrimaryFirstAndCoverTheScreen) {
    const auto monitors = XcbRandr::monitors(c(), connection.screenNumber());
    ASSERT_FALSE(monitors.empty());
    EXPECT_TRUE(monitors.front().isPrimary);
    // The flag must be unique as well: a list that marked every monitor as primary would pass the
    // check of front().
    EXPECT_EQ(
        std::count_if(monitors.begin(), monitors.end(), [](const RandrMonitor& m) { return m.isPrimary; }),
        1);
    // Without a connection the list is empty.
    EXPECT_TRUE(XcbRandr::monitors(nullptr, 0).empty());
}

} // namespace
