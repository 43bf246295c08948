#include "XcbAtoms.h"

#include "XcbReply.h"

#include <cstring>

xcb_atom_t XcbAtoms::operator()(const char* name) {
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_atoms.constFind(name);
        if (it != m_atoms.constEnd())
            return *it;
    }
    // Asked outside the lock: two threads may both ask, and both get the same answer.
    const xcb_atom_t atom = intern(m_connection, name);
    if (atom != XCB_ATOM_NONE) {
        QMutexLocker lock(&m_mutex);
        m_atoms.insert(name, atom);
    }
    return atom;
}

xcb_atom_t XcbAtoms::intern(xcb_connection_t* c, const char* name) {
    if (!c)
        return XCB_ATOM_NONE;
    const auto reply =
        xcbReply(xcb_intern_atom_reply, c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}
