#include "Platform/ScreenCapture/ScreenCaptureAccess.h"

#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbReply.h"

#include <xcb/randr.h>

// A connection of our own: these run in the start-up probe, before (and without) Qt's.
namespace ScreenCaptureAccess {

bool preflight() {
    const XcbConnection conn;
    if (!conn.isConnected())
        return false;
    auto cookie = xcb_get_image(conn.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, conn.screen()->root, 0, 0, 1, 1, ~0u);
    XcbError error;
    const auto reply = xcbReply(xcb_get_image_reply, conn.get(), cookie, &error);
    return reply && !error;
}

int attachedScreenCount() {
    const XcbConnection conn;
    if (!conn.isConnected())
        return 0;
    auto cookie = xcb_randr_get_monitors(conn.get(), conn.screen()->root, 1);
    XcbError error;
    const auto reply = xcbReply(xcb_randr_get_monitors_reply, conn.get(), cookie, &error);
    // A display without RandR monitors still has its one screen.
    return reply && !error ? xcb_randr_get_monitors_monitors_length(reply.get()) : 1;
}

} // namespace ScreenCaptureAccess
