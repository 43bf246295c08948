#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <xcb/xcb.h>

// Interned atoms of one connection, asked of the server once each. Safe from any thread.
class XcbAtoms {
public:
    explicit XcbAtoms(xcb_connection_t* connection) : m_connection(connection) {}

    // XCB_ATOM_NONE when the server cannot be asked.
    xcb_atom_t operator()(const char* name);

    // One round trip, no cache.
    static xcb_atom_t intern(xcb_connection_t* connection, const char* name);

private:
    xcb_connection_t* m_connection;
    QMutex m_mutex;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};
