/*
 * Hides, shows and moves the pointer through requests on a private X connection. The constructor
 * connects, finds the root window and checks for XFixes; each later call tests what was found and
 * does nothing where it is missing.
 */
#include "X11PointerControl.h"

#include "Platform/X11/XcbReply.h"
#include <atomic>
#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

struct X11PointerControl::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    bool hasXFixes = false;
};

X11PointerControl::X11PointerControl() : m_connection(std::make_unique<Connection>()) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        // The members keep their defaults (null, None, false), which turns every later call into a
        // no-op.
        return;
    }
    m_connection->c = c;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem)
        m_connection->root = it.data->root;
    // Hiding needs XFixes 4; the version must be asked before any other request of the extension.
    if (const auto reply = xcbReply(xcb_xfixes_query_version_reply, c, xcb_xfixes_query_version(c, 4, 0)))
        m_connection->hasXFixes = reply->major_version >= 4;
}

X11PointerControl::~X11PointerControl() {
    if (m_connection->c)
        xcb_disconnect(m_connection->c);
}

void X11PointerControl::hideCursor() {
    if (!m_connection->hasXFixes || m_connection->root == XCB_WINDOW_NONE)
        return;
    xcb_xfixes_hide_cursor(m_connection->c, m_connection->root);
    // No reply is awaited, so without the flush the request could stay in libxcb's buffer and the
    // cursor remain visible.
    xcb_flush(m_connection->c);
}

void X11PointerControl::showCursor() {
    if (!m_connection->hasXFixes || m_connection->root == XCB_WINDOW_NONE)
        return;
    xcb_xfixes_show_cursor(m_connection->c, m_connection->root);
    xcb_flush(m_connection->c);
}

void X11PointerControl::warpPointer(QPoint p) {
    if (!m_connection->c || m_connection->root == XCB_WINDOW_NONE)
        return;
    // With no source window the move is unconditional, and with the root as destination the point
    // is absolute, in root pixels. The protocol carries 16-bit signed coordinates, hence the
    // casts.
    xcb_warp_pointer(m_connection->c, XCB_WINDOW_NONE, m_connection->root, 0, 0, 0, 0, int16_t(p.x()),
                     int16_t(p.y()));
    xcb_flush(m_connection->c);
}

bool X11PointerControl::hidesCursorInBackground() const {
    return m_connection->hasXFixes;
}
