/*
 * Turns raw X11 window properties into CaptureWindow values and works out how much of a monitor
 * panels leave free. All requests go through the shared m_x, which supplies the connection, the
 * root and the property and atom lookups. describe() combines the single-property readers, while
 * the list methods supply the window ids to feed it. Work areas take two steps: reservations()
 * collects the root-wide data once, and workArea() then applies it to one monitor at a time
 * without further requests.
 */
#include "X11WindowDescriber.h"

#include <algorithm>
#include <cstring>
#include <xcb/res.h>

namespace X11Capture {

// Clients that predate the UTF-8 property set only WM_NAME, which is taken in whatever type it has
// and read as Latin-1.
QString WindowDescriber::title(xcb_window_t w) {
    QByteArray name = m_x.property(w, m_x.atom("_NET_WM_NAME"), m_x.atom("UTF8_STRING"));
    if (!name.isEmpty())
        return QString::fromUtf8(name);
    name = m_x.property(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    return QString::fromLatin1(name);
}

// The server's own record of the client process is preferred over _NET_WM_PID, which the client
// sets itself. Without XRes support or a usable answer the property decides, and a value of 0 is
// treated as absent.
std::optional<qint32> WindowDescriber::pid(xcb_window_t w) {
    if (m_x.hasRes) {
        xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        Reply<xcb_res_query_client_ids_reply_t> r(
            xcb_res_query_client_ids_reply(m_x.c, xcb_res_query_client_ids(m_x.c, 1, &spec), nullptr));
        if (r) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem;
                 xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                    xcb_res_client_id_value_value_length(it.data) >= 1)
                    return static_cast<qint32>(*xcb_res_client_id_value_value(it.data));
            }
        }
    }
    const auto value = m_x.cardinals(w, m_x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!value.empty() && value[0] > 0)
        return static_cast<qint32>(value[0]);
    return std::nullopt;
}

// The atoms are compared in the order the window lists them. An empty list means an ordinary
// window, whereas a list with no known entry is reported as other.
CaptureWindowType WindowDescriber::windowType(xcb_window_t w) {
    const auto types = m_x.cardinals(w, m_x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    static const std::pair<const char*, CaptureWindowType> table[] = {
        {"_NET_WM_WINDOW_TYPE_DESKTOP", CaptureWindowType::desktop},
        {"_NET_WM_WINDOW_TYPE_DOCK", CaptureWindowType::dock},
        {"_NET_WM_WINDOW_TYPE_DIALOG", CaptureWindowType::dialog},
        {"_NET_WM_WINDOW_TYPE_UTILITY", CaptureWindowType::utility},
        {"_NET_WM_WINDOW_TYPE_TOOLBAR", CaptureWindowType::toolbar},
        {"_NET_WM_WINDOW_TYPE_MENU", CaptureWindowType::menu},
        {"_NET_WM_WINDOW_TYPE_SPLASH", CaptureWindowType::splash},
        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", CaptureWindowType::notification},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", CaptureWindowType::popupMenu},
        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", CaptureWindowType::dropdownMenu},
        {"_NET_WM_WINDOW_TYPE_NORMAL", CaptureWindowType::normal},
    };
    for (uint32_t t : types) // the first type the window names that we know wins
        for (const auto& [name, kind] : table)
            if (t == m_x.atom(name))
                return kind;
    return types.empty() ? CaptureWindowType::normal : CaptureWindowType::other;
}

std::optional<QRect> WindowDescriber::clientRect(xcb_window_t w) {
    xcb_connection_t* c = m_x.c;
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!g)
        return std::nullopt;
    // The window's geometry is relative to its parent, often a decoration frame, so its corner is
    // translated to the root. The size excludes any border.
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, m_x.root(), 0, 0), nullptr));
    if (!t)
        return std::nullopt;
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

// Starts from the client rectangle and corrects it by the extents the window manager and the
// toolkit publish, both given as left, right, top, bottom. Properties with any other count than
// four values are ignored.
QRect WindowDescriber::visibleFrame(xcb_window_t w, const QRect& client, bool includesShadow) {
    QRect frame = client;
    const auto wm = m_x.cardinals(w, m_x.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (wm.size() == 4)
        frame.adjust(-int(wm[0]), -int(wm[2]), int(wm[1]), int(wm[3]));
    // A shadow drawn by the application lies inside its client rectangle, so keeping it means
    // skipping the inset below.
    if (includesShadow)
        return frame;
    const auto gtk = m_x.cardinals(w, m_x.atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (gtk.size() == 4) {
        // With a client at (100, 100) sized 800 x 600 and margins 20, 20, 15, 25 the frame becomes
        // (120, 115) sized 760 x 560. Margins that would use up the whole window are ignored.
        const QRect inner = client.adjusted(int(gtk[0]), int(gtk[2]), -int(gtk[1]), -int(gtk[3]));
        if (!inner.isEmpty())
            frame = inner;
    }
    return frame;
}

// Each field comes from its own request, so the window may disappear halfway. The frame is then
// left empty while the other fields hold what could still be read.
CaptureWindow WindowDescriber::describe(xcb_window_t w, bool includesShadow) {
    CaptureWindow win;
    win.windowID = w;
    win.title = title(w);
    const QByteArray cls = m_x.property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const QList<QByteArray> parts = cls.split('\0');
    if (!parts.isEmpty())
        win.wmClassInstance = QString::fromLocal8Bit(parts.value(0));
    // The class name is the second null-terminated string of the property; value(1) gives an empty
    // one if the client set only the first.
    win.wmClassName = QString::fromLocal8Bit(parts.value(1));
    win.pid = pid(w);
    win.type = windowType(w);
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(m_x.c, xcb_get_window_attributes(m_x.c, w), nullptr));
    const auto states = m_x.cardinals(w, m_x.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
    const bool hidden =
        std::find(states.begin(), states.end(), m_x.atom("_NET_WM_STATE_HIDDEN")) != states.end();
    win.isOnScreen = a && a->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;
    switch (win.type) {
    case CaptureWindowType::desktop:
        win.layer = -2147483603; // below every ordinary window
        break;
    case CaptureWindowType::dock:
        win.layer = 20;
        break;
    case CaptureWindowType::popupMenu:
    case CaptureWindowType::dropdownMenu:
        win.layer = popUpMenuWindowLayer;
        break;
    default:
        // Kept-above windows (_NET_WM_STATE_ABOVE) are ordinary application windows on Linux:
        // they can be picked and captured like any other.
        win.layer = 0;
        break;
    }
    if (auto client = clientRect(w))
        win.frame = visibleFrame(w, *client, includesShadow);
    return win;
}

std::vector<xcb_window_t> WindowDescriber::clientsBottomToTop() {
    std::vector<xcb_window_t> out;
    const QByteArray stacking =
        m_x.property(m_x.root(), m_x.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 65536);
    // The window manager's list is used as it stands. Its entries are client windows, not the
    // decoration frames that would be found as children of the root.
    if (!stacking.isEmpty()) {
        out.resize(stacking.size() / 4);
        std::memcpy(out.data(), stacking.constData(), out.size() * 4);
        return out;
    }
    // No EWMH window manager: the root's mapped children in stacking order.
    xcb_connection_t* c = m_x.c;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_x.root()), nullptr));
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        if (a && !a->override_redirect && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            out.push_back(children[i]);
    }
    return out;
}

std::vector<xcb_window_t> WindowDescriber::openMenusTopToBottom() {
    std::vector<xcb_window_t> out;
    xcb_connection_t* c = m_x.c;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_x.root()), nullptr));
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // Children arrive bottom to top, so the loop runs backwards to return the frontmost menu
    // first.
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
        if (!a || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const CaptureWindowType type = windowType(children[i]);
        if (type == CaptureWindowType::popupMenu || type == CaptureWindowType::dropdownMenu)
            out.push_back(children[i]);
    }
    return out;
}

// Follows parents until the next one is the root. A failed query returns the window reached so
// far, and the step limit keeps the loop finite.
xcb_window_t WindowDescriber::topLevelAncestor(xcb_window_t w) {
    xcb_window_t current = w;
    for (int guard = 0; guard < 64; ++guard) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_x.c, xcb_query_tree(m_x.c, current), nullptr));
        if (!tree || tree->parent == m_x.root() || tree->parent == XCB_WINDOW_NONE)
            return current;
        current = tree->parent;
    }
    return current;
}

// Collects what panels and docks reserve at the edges of the root. Each strut holds the widths at
// left, right, top and bottom, then a start and end for each of the four edges in the same order.
WindowDescriber::Reservations WindowDescriber::reservations() {
    Reservations out;
    // Spans include their last pixel, so the far end of a 1920 x 1080 root is 1919 and 1079.
    const uint32_t maxX = uint32_t(m_x.screen->width_in_pixels - 1),
                   maxY = uint32_t(m_x.screen->height_in_pixels - 1);
    for (xcb_window_t w : clientsBottomToTop()) {
        const auto partial = m_x.cardinals(w, m_x.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL);
        // A window that sets both forms is counted once, by the more precise one.
        if (partial.size() >= 12) {
            std::array<uint32_t, 12> strut{};
            std::copy_n(partial.begin(), 12, strut.begin());
            out.struts.push_back(strut);
            continue;
        }
        // The older form reserves whole edges of the root.
        const auto edges = m_x.cardinals(w, m_x.atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL);
        // Without spans the whole edge counts. A top strut of 32 on a 1920 x 1080 root becomes 0,
        // 0, 32, 0, then 0 to 1079 twice and 0 to 1919 twice.
        if (edges.size() >= 4)
            out.struts.push_back(
                {edges[0], edges[1], edges[2], edges[3], 0, maxY, 0, maxY, 0, maxX, 0, maxX});
    }
    const auto desktop = m_x.cardinals(m_x.root(), m_x.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const auto areas = m_x.cardinals(m_x.root(), m_x.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    const size_t index = desktop.empty() ? 0 : desktop[0];
    // The property holds four numbers per desktop. Desktop 1 uses values 4 to 7, so at least 8
    // must be present; otherwise workArea stays unset.
    if (areas.size() >= (index + 1) * 4) {
        const uint32_t* a = areas.data() + index * 4;
        out.workArea = QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3]));
    }
    return out;
}

// Shrinks a monitor's rectangle by the struts that reach it. When several struts share an edge the
// deepest one wins, as max and min keep the tighter limit.
QRect WindowDescriber::workArea(const QRect& monitor, const Reservations& reserved) const {
    const QRect root(0, 0, m_x.screen->width_in_pixels, m_x.screen->height_in_pixels);
    QRect area = monitor;
    // Tests whether two ranges with inclusive ends overlap. A top strut spanning 0 to 1919 misses
    // a monitor covering 1920 to 3839, because 1919 is less than 1920.
    const auto spans = [](uint32_t start, uint32_t end, int from, int to) {
        return int(start) <= to && int(end) >= from;
    };
    // Each strut is measured from its edge of the root; it takes from this monitor only what
    // reaches into it along the span it declares.
    for (const auto& strut : reserved.struts) {
        // Taking the maximum keeps struts on the far side of the root from moving this edge: a
        // left strut of 60 leaves a monitor starting at x 1920 untouched.
        if (strut[0] && spans(strut[4], strut[5], monitor.top(), monitor.bottom()))
            area.setLeft(std::max(area.left(), root.left() + int(strut[0])));
        // QRect::right() is the last column inside, so a strut of 50 on a root 1920 wide gives
        // 1919 - 50 = 1869, which leaves 1870 columns.
        if (strut[1] && spans(strut[6], strut[7], monitor.top(), monitor.bottom()))
            area.setRight(std::min(area.right(), root.right() - int(strut[1])));
        if (strut[2] && spans(strut[8], strut[9], monitor.left(), monitor.right()))
            area.setTop(std::max(area.top(), root.top() + int(strut[2])));
        if (strut[3] && spans(strut[10], strut[11], monitor.left(), monitor.right()))
            area.setBottom(std::min(area.bottom(), root.bottom() - int(strut[3])));
    }
    // The window manager's work area is one rectangle for the whole desktop and cannot describe
    // monitors separately, so it is consulted only when no window declares a strut.
    if (reserved.struts.empty() && reserved.workArea && reserved.workArea->intersects(monitor))
        area = reserved.workArea->intersected(monitor);
    // If the reservations cover the entire monitor, the full monitor is returned, so callers do
    // not get an empty area from a non-empty monitor.
    return area.isEmpty() ? monitor : area;
}

} // namespace X11Capture
