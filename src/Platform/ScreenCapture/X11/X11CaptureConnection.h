#pragma once

// The capture backend's own connection to the X server, shared by its grabber, window describer
// and composer. Internal to the X11 backend: nothing outside src/Platform/ScreenCapture includes it.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QRect>
#include <QString>
#include <vector>
#include <xcb/xcb.h>

#include "Platform/X11/XcbReply.h"

namespace X11Capture {

// Owns one reply (or error) of libxcb, which hands them out from malloc.
template <typename T> using Reply = XcbReply<T>;

struct Connection {
    QByteArray displayName; // what was opened, for connections of their own
    xcb_connection_t* c = nullptr;
    xcb_screen_t* screen = nullptr;
    int screenNumber = 0;
    quint64 generation = 0; // distinguishes this connection from earlier ones at the same address
    bool hasShm = false;
    bool hasXfixes = false;
    bool hasComposite = false;
    bool hasRes = false;
    bool hasDamage = false;
    bool hasShape = false;

    // Opens $DISPLAY, or `displayName` when given; `isOpen()` says whether that worked.
    void open(const QByteArray& displayName);
    void close();
    bool isOpen() const { return c && screen && !xcb_connection_has_error(c); }
    xcb_window_t root() const { return screen->root; }
    // The root's bounds now (a round trip), never the size it had when the connection opened.
    QRect rootBounds() const;

    xcb_atom_t atom(const char* name);
    QByteArray property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t longLength = 4096);
    std::vector<uint32_t> cardinals(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type);
    // The selection has an owner, and it composites (KWin may have suspended its compositing).
    bool hasCompositingManager();
    // The compositing manager's selection has an owner, whatever it does.
    bool compositingSelectionOwned();

private:
    QMutex m_atomMutex;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};

} // namespace X11Capture
