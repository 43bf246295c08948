#pragma once
// What the sources of the X11 window-system functions share: Qt's own connection, interned atoms and
// a window's _NET_WM_STATE.

#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbProperties.h"

#include <QGuiApplication>
#include <QObject>
#include <QtGui/qguiapplication_platform.h>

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

} // namespace X11WindowSystemShared
