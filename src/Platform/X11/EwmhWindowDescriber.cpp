#include "EwmhWindowDescriber.h"

#include "XcbProperties.h"
#include "XcbReply.h"

#include <algorithm>
#include <xcb/res.h>

EwmhWindowDescriber::EwmhWindowDescriber(xcb_connection_t* connection, xcb_window_t root)
    : m_connection(connection), m_root(root), m_atoms(connection) {
    if (!connection)
        return;
    // A request of an extension the server lacks would close the connection: ask first.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_res_id);
    if (!ext || !ext->present)
        return;
    const auto version =
        xcbReply(xcb_res_query_version_reply, connection, xcb_res_query_version(connection, 1, 2));
    m_hasRes =
        version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
}

EwmhWindowType EwmhWindowDescriber::type(xcb_window_t window) {
    static const std::pair<const char*, EwmhWindowType> table[] = {
        {"_NET_WM_WINDOW_TYPE_DESKTOP", EwmhWindowType::desktop},
        {"_NET_WM_WINDOW_TYPE_DOCK", EwmhWindowType::dock},
        {"_NET_WM_WINDOW_TYPE_DIALOG", EwmhWindowType::dialog},
        {"_NET_WM_WINDOW_TYPE_UTILITY", EwmhWindowType::utility},
        {"_NET_WM_WINDOW_TYPE_TOOLBAR", EwmhWindowType::toolbar},
        {"_NET_WM_WINDOW_TYPE_MENU", EwmhWindowType::menu},
        {"_NET_WM_WINDOW_TYPE_SPLASH", EwmhWindowType::splash},
        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", EwmhWindowType::notification},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", EwmhWindowType::popupMenu},
        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", EwmhWindowType::dropdownMenu},
        {"_NET_WM_WINDOW_TYPE_NORMAL", EwmhWindowType::normal},
    };
    const auto types =
        XcbProperties::values32(m_connection, window, m_atoms("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
    for (const uint32_t t : types)
        for (const auto& [name, kind] : table)
            if (t == m_atoms(name))
                return kind;
    return types.empty() ? EwmhWindowType::normal : EwmhWindowType::other;
}

std::optional<qint32> EwmhWindowDescriber::pid(xcb_window_t window) {
    if (m_hasRes) {
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        const auto ids = xcbReply(xcb_res_query_client_ids_reply, m_connection,
                                  xcb_res_query_client_ids(m_connection, 1, &spec));
        if (ids) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem;
                 xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                    xcb_res_client_id_value_value_length(it.data) >= 1)
                    return static_cast<qint32>(*xcb_res_client_id_value_value(it.data));
            }
        }
    }
    const auto pid = XcbProperties::values32(m_connection, window, m_atoms("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid.empty() && pid[0] > 0)
        return static_cast<qint32>(pid[0]);
    return std::nullopt;
}

std::optional<QRect> EwmhWindowDescriber::clientRect(xcb_window_t window) {
    const auto geometry =
        xcbReply(xcb_get_geometry_reply, m_connection, xcb_get_geometry(m_connection, window));
    if (!geometry)
        return std::nullopt;
    const auto origin = xcbReply(xcb_translate_coordinates_reply, m_connection,
                                 xcb_translate_coordinates(m_connection, window, m_root, 0, 0));
    if (!origin)
        return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

QRect EwmhWindowDescriber::visibleFrame(xcb_window_t window, const QRect& client, bool includesShadow) {
    QRect frame = client;
    const auto wm =
        XcbProperties::values32(m_connection, window, m_atoms("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (wm.size() == 4)
        frame.adjust(-int(wm[0]), -int(wm[2]), int(wm[1]), int(wm[3]));
    if (includesShadow)
        return frame;
    const auto gtk =
        XcbProperties::values32(m_connection, window, m_atoms("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (gtk.size() == 4) {
        const QRect inner = client.adjusted(int(gtk[0]), int(gtk[2]), -int(gtk[1]), -int(gtk[3]));
        if (!inner.isEmpty())
            frame = inner;
    }
    return frame;
}

EwmhWindow EwmhWindowDescriber::describe(xcb_window_t window, bool includesShadow) {
    EwmhWindow out;
    out.window = window;
    out.title = XcbProperties::title(m_connection, m_atoms, window);
    const XcbProperties::WmClass cls = XcbProperties::wmClass(m_connection, window);
    out.wmClassInstance = cls.instance;
    out.wmClassName = cls.className;
    out.pid = pid(window);
    out.type = type(window);
    const auto attributes = xcbReply(xcb_get_window_attributes_reply, m_connection,
                                     xcb_get_window_attributes(m_connection, window));
    out.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    out.overrideRedirect = attributes && attributes->override_redirect;
    const auto states =
        XcbProperties::values32(m_connection, window, m_atoms("_NET_WM_STATE"), XCB_ATOM_ATOM);
    const auto has = [&](const char* name) {
        return std::find(states.begin(), states.end(), m_atoms(name)) != states.end();
    };
    out.hidden = has("_NET_WM_STATE_HIDDEN");
    out.above = has("_NET_WM_STATE_ABOVE");
    out.clientRect = clientRect(window);
    if (out.clientRect)
        out.frame = visibleFrame(window, *out.clientRect, includesShadow);
    return out;
}

xcb_window_t EwmhWindowDescriber::topLevelAncestor(xcb_window_t window) {
    xcb_window_t current = window;
    for (int guard = 0; guard < 64; ++guard) {
        const auto tree = xcbReply(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, current));
        if (!tree || tree->parent == m_root || tree->parent == XCB_WINDOW_NONE)
            return current;
        current = tree->parent;
    }
    return current;
}

std::vector<xcb_window_t> EwmhWindowDescriber::clientsBottomToTop() {
    std::vector<xcb_window_t> out = XcbProperties::clientListStacking(m_connection, m_atoms, m_root);
    if (!out.empty())
        return out;
    const auto tree = xcbReply(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, m_root));
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto a = xcbReply(xcb_get_window_attributes_reply, m_connection,
                                xcb_get_window_attributes(m_connection, children[i]));
        if (a && !a->override_redirect && a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            out.push_back(children[i]);
    }
    return out;
}

std::vector<xcb_window_t> EwmhWindowDescriber::openMenusTopToBottom() {
    std::vector<xcb_window_t> out;
    const auto tree = xcbReply(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, m_root));
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        const auto a = xcbReply(xcb_get_window_attributes_reply, m_connection,
                                xcb_get_window_attributes(m_connection, children[i]));
        if (!a || !a->override_redirect || a->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const EwmhWindowType t = type(children[i]);
        if (t == EwmhWindowType::popupMenu || t == EwmhWindowType::dropdownMenu)
            out.push_back(children[i]);
    }
    return out;
}
