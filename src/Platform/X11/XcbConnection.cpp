#include "XcbConnection.h"

#include "XcbReply.h"

XcbConnection::XcbConnection(const QByteArray& displayName) {
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty())
        return;
    m_connection = xcb_connect(name.constData(), &m_screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection); // xcb returns an error object that still has to be freed
        m_connection = nullptr;
        return;
    }
    m_screen = screenOf(m_connection, m_screenNumber);
}

XcbConnection::~XcbConnection() {
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XcbConnection::isConnected() const {
    return m_connection && m_screen && !xcb_connection_has_error(m_connection);
}

xcb_screen_t* XcbConnection::screenOf(xcb_connection_t* connection, int screenNumber) {
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

QRect XcbConnection::rootBounds(xcb_connection_t* connection, xcb_window_t root) {
    if (!connection || xcb_connection_has_error(connection))
        return {};
    const auto geometry = xcbReply(xcb_get_geometry_reply, connection, xcb_get_geometry(connection, root));
    return geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
}
