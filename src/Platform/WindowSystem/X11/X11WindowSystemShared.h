#pragma once
// What the sources of the X11 window-system functions share: Qt's own connection, interned atoms and
// a window's _NET_WM_STATE.

#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbProperties.h"

#include <QGuiApplication>
#include <QObject>
#include <QString>
#include <QtGui/qguiapplication_platform.h>

#include <functional>
#include <vector>
#include <xcb/xcb.h>

namespace X11WindowSystemShared {

inline xcb_connection_t* connection(int* screenNumber) {
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native)
        return nullptr;
    if (screenNumber)
        *screenNumber = 0; // Qt uses the default screen of the display
    return native->connection();
}

inline xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    return XcbAtoms::intern(c, name);
}

// Whether `object` has a direct child of type T. Not findChild: our small watchers have no
// meta-object of their own, and findChild would take any child for one of them.
template <typename T> bool hasChildOfType(const QObject* object) {
    for (const QObject* child : object->children())
        if (dynamic_cast<const T*>(child))
            return true;
    return false;
}

inline std::vector<xcb_atom_t> netWmState(xcb_connection_t* c, xcb_window_t w, xcb_atom_t stateAtom) {
    return XcbProperties::values32(c, w, stateAtom, XCB_ATOM_ATOM, 1024);
}

// The running window manager's name (its _NET_SUPPORTING_WM_CHECK window's _NET_WM_NAME), empty
// where none says: what some of their ways are told by.
inline QString windowManagerName(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::vector<uint32_t> check =
        XcbProperties::values32(c, root, XcbAtoms::intern(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    if (check.empty())
        return {};
    return QString::fromUtf8(XcbProperties::bytes(c, check.front(), XcbAtoms::intern(c, "_NET_WM_NAME"),
                                                  XcbAtoms::intern(c, "UTF8_STRING"), 64));
}

// Asks `done` now and again each time the server tells that one of `windows` changed (mapped,
// unmapped, moved to another parent, a property written; of the root, a child restacked too), on a
// connection of its own, until it says yes or `timeoutMs` has passed: false then. No sleeping poll
// on the caller's thread.
bool awaitWindows(const std::vector<xcb_window_t>& windows, const std::function<bool()>& done, int timeoutMs);

} // namespace X11WindowSystemShared
