#pragma once

#include "XcbAtoms.h"

#include <QRect>
#include <QString>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

// _NET_WM_WINDOW_TYPE, the first type a window names that we know.
enum class EwmhWindowType {
    normal,
    desktop,
    dock,
    dialog,
    utility,
    toolbar,
    menu,
    splash,
    notification,
    other,
    popupMenu,
    dropdownMenu
};

// What the window manager and the client say about one window.
struct EwmhWindow {
    xcb_window_t window = XCB_WINDOW_NONE;
    QString title;           // _NET_WM_NAME, else WM_NAME
    QString wmClassInstance; // first string of WM_CLASS
    QString wmClassName;     // second string of WM_CLASS
    std::optional<qint32> pid;
    EwmhWindowType type = EwmhWindowType::normal;
    bool viewable = false; // mapped, and its ancestors too
    bool hidden = false;   // _NET_WM_STATE_HIDDEN (minimised, on another desktop)
    bool above = false;    // _NET_WM_STATE_ABOVE
    bool overrideRedirect = false;
    std::optional<QRect> clientRect; // root coordinates; absent once the window is gone
    QRect frame; // visible frame: decorations in, client-side shadows out; empty once gone

    bool isOnScreen() const { return viewable && !hidden; }
};

// Describes windows of one connection's screen. Safe from any thread (xcb serialises requests).
class EwmhWindowDescriber {
public:
    EwmhWindowDescriber(xcb_connection_t* connection, xcb_window_t root);

    // `includesShadow`: the frame keeps the client-side shadows (see visibleFrame).
    EwmhWindow describe(xcb_window_t window, bool includesShadow = false);

    EwmhWindowType type(xcb_window_t window);
    // Through X-Resource where the server has it (the client's own PID, whatever it claims),
    // else _NET_WM_PID.
    std::optional<qint32> pid(xcb_window_t window);
    std::optional<QRect> clientRect(xcb_window_t window);
    // `client` grown by _NET_FRAME_EXTENTS, or shrunk by _GTK_FRAME_EXTENTS (client-side shadows)
    // unless `includesShadow`.
    QRect visibleFrame(xcb_window_t window, const QRect& client, bool includesShadow = false);
    // The child of the root that holds `window` (its window-manager frame where it has one).
    xcb_window_t topLevelAncestor(xcb_window_t window);

    // The managed windows bottom to top; without an EWMH window manager, the root's mapped
    // input-output children that are not override-redirect.
    std::vector<xcb_window_t> clientsBottomToTop();
    // Mapped override-redirect children of the root typed as popup or dropdown menus, front to
    // back: open context, tray and panel menus, which no window manager lists.
    std::vector<xcb_window_t> openMenusTopToBottom();

    XcbAtoms& atoms() { return m_atoms; }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    XcbAtoms m_atoms;
    bool m_hasRes = false;
};
