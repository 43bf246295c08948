/*
 * Takes the window snapshot with plain xcb calls over a connection opened and closed within each
 * call. The client list is read from the root window, then each client's class, process, type and
 * state are queried in turn. Each helper waits for its reply, and failed or missing properties
 * come out as empty values, so a window that closes meanwhile doesn't stop the listing.
 */
#include "X11DesktopWindowList.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb allocates replies with malloc, so they must go back through free and not delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

// The 0 asks the server to create the atom if it doesn't exist yet. XCB_ATOM_NONE is returned only
// when the request fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The length counts 32-bit units, so the default of 1024 reads at most 4096 bytes.
Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t a, xcb_atom_t type,
                                         uint32_t length = 1024) {
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, a, type, 0, length), nullptr));
}

template <typename T> std::vector<T> values(const xcb_get_property_reply_t* reply) {
    // The format is the item size in bits: uint32_t needs 32. The value length is in bytes, so 12
    // bytes make 3 items.
    if (!reply || reply->format != sizeof(T) * 8)
        return {};
    const T* data = static_cast<const T*>(xcb_get_property_value(reply));
    return std::vector<T>(data, data + xcb_get_property_value_length(reply) / int(sizeof(T)));
}

} // namespace

DesktopWindowSnapshot X11DesktopWindowList::snapshot() {
    DesktopWindowSnapshot snapshot;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        // A failed connection still has to be disconnected to free it.
        if (c)
            xcb_disconnect(c);
        return snapshot;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Moves on to the screen that the display name selected; the client list is read from that
    // screen's root.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;

    const xcb_atom_t clientList = atom(c, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t wmPid = atom(c, "_NET_WM_PID");
    const xcb_atom_t wmType = atom(c, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t typeDesktop = atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t wmState = atom(c, "_NET_WM_STATE");
    const xcb_atom_t stateHidden = atom(c, "_NET_WM_STATE_HIDDEN");

    // The reply lives until the end of this statement, which is enough because values() copies the
    // items.
    const auto clients = values<uint32_t>(property(c, root, clientList, XCB_ATOM_WINDOW, 65536).get());
    for (const xcb_window_t window : clients) {
        WindowInfo info;
        info.windowID = window;

        const auto wmClass = property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        const auto pid = values<uint32_t>(property(c, window, wmPid, XCB_ATOM_CARDINAL).get());
        if (wmClass && wmClass->format == 8 && xcb_get_property_value_length(wmClass.get()) > 0) {
            // "instance\0class\0": the class names the application.
            const QByteArray raw(static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                                 xcb_get_property_value_length(wmClass.get()));
            // "editor\0Editor\0" splits into "editor", "Editor" and an empty part, so index 1 is
            // the class. Data without a separator gives a single part and no owner.
            const QList<QByteArray> parts = raw.split('\0');
            const QString className = parts.size() > 1 ? QString::fromUtf8(parts[1]) : QString();
            if (!className.isEmpty())
                info.owningApplication =
                    RunningApplicationInfo{className, pid.empty() ? 0 : qint64(pid.front())};
        }

        // A window may list several types; the desktop type counts at whatever position it stands.
        for (const uint32_t type : values<uint32_t>(property(c, window, wmType, XCB_ATOM_ATOM).get())) {
            if (type == typeDesktop) {
                info.windowLayer = WindowInfo::desktopLayer;
                break;
            }
        }

        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        bool hidden = false;
        for (const uint32_t state : values<uint32_t>(property(c, window, wmState, XCB_ATOM_ATOM).get()))
            hidden = hidden || state == stateHidden;
        // Viewable means that the window and all its ancestors are mapped. With no attributes, as
        // for a window already destroyed, it counts as off screen.
        info.isOnScreen = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;

        // An application is listed once per pair of class and process ID, at the place of its
        // first window.
        if (info.owningApplication && std::find(snapshot.applications.begin(), snapshot.applications.end(),
                                                *info.owningApplication) == snapshot.applications.end())
            snapshot.applications.push_back(*info.owningApplication);
        snapshot.windows.push_back(info);
    }
    xcb_disconnect(c);
    return snapshot;
}
