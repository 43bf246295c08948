#include "ScreenCaptureAccess.h"

#include "Platform/X11/XcbReply.h"
#include <cstdlib>
#include <string_view>

#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    Connection() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        int screenNumber = 0;
        c = xcb_connect(display, &screenNumber);
        if (!c || xcb_connection_has_error(c))
            return;
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        screen = it.rem ? it.data : nullptr;
    }
    ~Connection() {
        if (c)
            xcb_disconnect(c);
    }
    bool ok() const { return c && !xcb_connection_has_error(c) && screen; }
};

} // namespace

namespace ScreenCaptureAccess {

bool preflight() {
    Connection conn;
    if (!conn.ok())
        return false;
    auto cookie = xcb_get_image(conn.c, XCB_IMAGE_FORMAT_Z_PIXMAP, conn.screen->root, 0, 0, 1, 1, ~0u);
    XcbError error;
    const auto reply = xcbReply(xcb_get_image_reply, conn.c, cookie, &error);
    return reply && !error;
}

int attachedScreenCount() {
    Connection conn;
    if (!conn.ok())
        return 0;
    auto cookie = xcb_randr_get_monitors(conn.c, conn.screen->root, 1);
    XcbError error;
    const auto reply = xcbReply(xcb_randr_get_monitors_reply, conn.c, cookie, &error);
    // A display without RandR monitors still has its one screen.
    return reply && !error ? xcb_randr_get_monitors_monitors_length(reply.get()) : 1;
}

bool isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && std::string_view(type) == "wayland")
        return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland;
}

} // namespace ScreenCaptureAccess
