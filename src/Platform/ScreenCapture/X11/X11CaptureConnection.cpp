/*
 * Opens an X connection, picks the default screen's root and records which extensions the server
 * offers, so that callers can test a flag before they use one. The lookups after that are blocking
 * round trips: atoms are interned once and cached, and properties come back as raw bytes that
 * `cardinals` turns into 32-bit values. `open` has to succeed before the lookups run; `rootBounds`
 * and `compositingSelectionOwned` check that themselves, while `atom` and `property` use the
 * connection as it is.
 */
#include "X11CaptureConnection.h"

#include "Platform/X11/KWinCompositingState.h"
#include "Platform/X11/XcbConnection.h"

#include <atomic>
#include <cstring>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/res.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

namespace X11Capture {

namespace {
// Counts successful opens across the process. It is incremented before use, so the first
// connection gets 1 and 0 stays the mark of one never opened.
std::atomic<quint64> g_generation{0};
}

void Connection::open(const QByteArray& displayName) {
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName;
    if (name.isEmpty())
        return;
    this->displayName = name;
    c = xcb_connect(name.constData(), &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        // libxcb hands back an object even when connecting failed, and it still has to be
        // released.
        if (c)
            xcb_disconnect(c);
        c = nullptr;
        return;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // `screenNumber` comes from the display name: ":0.1" gives 1, so one step reaches the second
    // root. Running out of screens leaves `screen` null, and `isOpen()` is then false.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    screen = it.rem ? it.data : nullptr;
    generation = ++g_generation;

    if (Reply<xcb_shm_query_version_reply_t> r(
            xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
        r)
        hasShm = true;
    if (Reply<xcb_xfixes_query_version_reply_t> r(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
        r)
        hasXfixes = true;
    if (Reply<xcb_composite_query_version_reply_t> r(
            xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
        r)
        hasComposite = r->major_version > 0 || r->minor_version >= 2;
    // Client lookup by process ID came with X-Resource 1.2: 1.1 leaves the flag false, 1.2 and 2.0
    // set it.
    if (Reply<xcb_res_query_version_reply_t> r(
            xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
        r)
        hasRes = r->server_major > 1 || (r->server_major == 1 && r->server_minor >= 2);
    if (Reply<xcb_damage_query_version_reply_t> r(
            xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        r)
        hasDamage = true;
    if (Reply<xcb_shape_query_version_reply_t> r(
            xcb_shape_query_version_reply(c, xcb_shape_query_version(c), nullptr));
        r)
        hasShape = true;
}

void Connection::close() {
    if (c)
        xcb_disconnect(c);
    c = nullptr;
    screen = nullptr;
}

QRect Connection::rootBounds() const {
    return isOpen() ? XcbConnection::rootBounds(c, root()) : QRect();
}

xcb_atom_t Connection::atom(const char* name) {
    QMutexLocker lock(&m_atomMutex);
    auto it = m_atoms.find(name);
    if (it != m_atoms.end())
        return *it;
    // The round trip runs unlocked so that threads asking for cached names need not wait for it.
    // Two threads may intern the same name at once; the server gives both the same atom, so the
    // second insert changes nothing.
    lock.unlock();
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    lock.relock();
    m_atoms.insert(name, a);
    return a;
}

QByteArray Connection::property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, uint32_t longLength) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, longLength), nullptr));
    // Type None means the window has no such property. `longLength` counts 32-bit units, so 4096
    // reads at most 16384 bytes.
    if (!r || r->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                      xcb_get_property_value_length(r.get()));
}

std::vector<uint32_t> Connection::cardinals(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    const QByteArray raw = property(w, prop, type);
    // Whole values only: 10 bytes give 2 values, and the last 2 bytes are dropped.
    std::vector<uint32_t> out(raw.size() / 4);
    if (!out.empty())
        std::memcpy(out.data(), raw.constData(), out.size() * 4);
    return out;
}

bool Connection::hasCompositingManager() {
    // KWin keeps its selection while it suspends its compositing: the windows are then read as
    // without a compositor.
    return KWinCompositingState::composites() && compositingSelectionOwned();
}

bool Connection::compositingSelectionOwned() {
    if (!isOpen())
        return false;
    // Each screen has its own selection: screen 0 asks for _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    Reply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(name.constData())), nullptr));
    return r && r->owner != XCB_WINDOW_NONE;
}

} // namespace X11Capture
