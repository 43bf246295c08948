#pragma once

#include <QByteArray>
#include <QRect>
#include <xcb/xcb.h>

// A connection of our own to an X display (not Qt's), closed with the object.
class XcbConnection {
public:
    // Opens `displayName`, or $DISPLAY when empty.
    explicit XcbConnection(const QByteArray& displayName = {});
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    // False when the display could not be opened or the connection broke.
    bool isConnected() const;
    xcb_connection_t* get() const { return m_connection; }
    // The display's default screen; null without a connection.
    xcb_screen_t* screen() const { return m_screen; }
    int screenNumber() const { return m_screenNumber; }

    // The screen `screenNumber` of any connection, or null.
    static xcb_screen_t* screenOf(xcb_connection_t* connection, int screenNumber);
    // The root window's bounds as the server has them now (one round trip): the setup block's
    // size is the one at connection time, before a monitor was plugged in or a mode changed.
    // Empty when the server does not answer.
    static QRect rootBounds(xcb_connection_t* connection, xcb_window_t root);

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    int m_screenNumber = 0;
};
