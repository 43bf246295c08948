/*
 * Checks, against a running X server, that the observer emits its signal when _NET_CURRENT_DESKTOP
 * is rewritten and stays quiet when another root property changes. A second connection rewrites
 * each property with the value it already holds, so the server sends its notice while the desktop
 * stays where it is.
 */
#include "Platform/WindowSystem/X11/X11WorkspaceObserver.h"
#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbReply.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Rewrites a 32-bit property of the root with its present value (or 0): a change notice for
// everybody, and nothing else changes for the window manager.
void touchRootProperty(const XcbConnection& connection, const char* name,
                       xcb_atom_t type = XCB_ATOM_CARDINAL) {
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = connection.screen()->root;
    const xcb_atom_t atom = XcbAtoms::intern(c, name);
    uint32_t value = 0;
    // One 32-bit unit is requested. A property that is absent or of another type yields no value
    // bytes, so value stays 0 and the write below creates or replaces it.
    if (auto reply = xcbReply(xcb_get_property_reply, c, xcb_get_property(c, 0, root, atom, type, 0, 1));
        reply && xcb_get_property_value_length(reply.get()) == 4)
        value = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom, type, 32, 1, &value);
    xcb_flush(c);
}

} // namespace

TEST(X11WorkspaceObserver, ASwitchOfTheCurrentDesktopSignalsAndOtherRootPropertiesDoNot) {
    XcbConnection other;
    ASSERT_TRUE(other.isConnected());
    X11WorkspaceObserver observer;
    QSignalSpy switched(&observer, &WorkspaceObserver::activeWorkspaceChanged);

    touchRootProperty(other, "_ZR_TEST_UNRELATED");
    QTest::qWait(200);
    EXPECT_EQ(switched.count(), 0);

    // The silence is tested first, so the one signal counted here belongs to this rewrite.
    touchRootProperty(other, "_NET_CURRENT_DESKTOP");
    EXPECT_TRUE(switched.wait(2000));
    EXPECT_EQ(switched.count(), 1);
}
