#pragma once

#include <QByteArray>
#include <QString>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

class XcbAtoms;

// Readers of window properties. Every reader answers empty for a missing window, a missing
// property, or one of another type or format.
namespace XcbProperties {

// The raw bytes of a property of `type` (XCB_GET_PROPERTY_TYPE_ANY takes any); `maxLength` in
// 32-bit units.
QByteArray bytes(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 uint32_t maxLength = 4096);

// The values of a 32-bit property (CARDINAL, ATOM, WINDOW lists).
std::vector<uint32_t> values32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                               uint32_t maxLength = 4096);

// _NET_WM_NAME, else WM_NAME (Latin-1 by the ICCCM).
QString title(xcb_connection_t* c, XcbAtoms& atoms, xcb_window_t window);

// WM_CLASS: "instance\0class\0".
struct WmClass {
    QString instance;
    QString className;
};
WmClass wmClass(xcb_connection_t* c, xcb_window_t window);

// The managed client windows bottom to top (_NET_CLIENT_LIST_STACKING). Empty without an EWMH
// window manager.
std::vector<xcb_window_t> clientListStacking(xcb_connection_t* c, XcbAtoms& atoms, xcb_window_t root);

// `clients` bottom to top as the server stacks them: each by the place among the root's children of
// the top-level window that holds it (the manager's frame). What the manager lists may lag behind
// what it did (icewm's list after a raise or a change of layer); the server's tree is what shows.
// A window gone meanwhile is left out.
std::vector<xcb_window_t> serverStacking(xcb_connection_t* c, xcb_window_t root,
                                         const std::vector<xcb_window_t>& clients);

} // namespace XcbProperties
