#include "XcbProperties.h"

#include "XcbAtoms.h"
#include "XcbReply.h"

#include <algorithm>
#include <unordered_map>

namespace XcbProperties {

namespace {

XcbReply<xcb_get_property_reply_t> read(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                        xcb_atom_t type, uint32_t maxLength) {
    if (!c || window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return {};
    auto reply =
        xcbReply(xcb_get_property_reply, c, xcb_get_property(c, 0, window, property, type, 0, maxLength));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    // A property of another type comes back with no value; treat it as missing.
    if (type != XCB_GET_PROPERTY_TYPE_ANY && reply->type != type)
        return {};
    return reply;
}

} // namespace

QByteArray bytes(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 uint32_t maxLength) {
    const auto reply = read(c, window, property, type, maxLength);
    if (!reply)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

std::vector<uint32_t> values32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                               uint32_t maxLength) {
    const auto reply = read(c, window, property, type, maxLength);
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

QString title(xcb_connection_t* c, XcbAtoms& atoms, xcb_window_t window) {
    const QByteArray name = bytes(c, window, atoms("_NET_WM_NAME"), atoms("UTF8_STRING"));
    if (!name.isEmpty())
        return QString::fromUtf8(name);
    return QString::fromLatin1(bytes(c, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY));
}

WmClass wmClass(xcb_connection_t* c, xcb_window_t window) {
    const QList<QByteArray> parts = bytes(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    return {QString::fromLocal8Bit(parts.value(0)), QString::fromLocal8Bit(parts.value(1))};
}

std::vector<xcb_window_t> clientListStacking(xcb_connection_t* c, XcbAtoms& atoms, xcb_window_t root) {
    return values32(c, root, atoms("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 65536);
}

std::vector<xcb_window_t> serverStacking(xcb_connection_t* c, xcb_window_t root,
                                         const std::vector<xcb_window_t>& clients) {
    const auto tree =
        c ? xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, root)) : XcbReply<xcb_query_tree_reply_t>{};
    if (!tree)
        return {};
    std::unordered_map<xcb_window_t, int> place;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        place.emplace(children[i], i);
    std::vector<std::pair<int, xcb_window_t>> placed;
    placed.reserve(clients.size());
    // Each client climbs to the root's child holding it, one level a round trip for all of them.
    std::vector<std::pair<xcb_window_t, xcb_window_t>> climbing; // the client, where it has got to
    climbing.reserve(clients.size());
    for (xcb_window_t w : clients)
        climbing.emplace_back(w, w);
    for (int depth = 0; depth < 8 && !climbing.empty(); ++depth) {
        std::vector<std::pair<xcb_window_t, xcb_window_t>> higher;
        std::vector<xcb_query_tree_cookie_t> asked;
        higher.reserve(climbing.size());
        asked.reserve(climbing.size());
        for (const auto& [client, at] : climbing) {
            if (const auto found = place.find(at); found != place.end()) {
                placed.emplace_back(found->second, client);
            } else {
                higher.emplace_back(client, at);
                asked.push_back(xcb_query_tree(c, at));
            }
        }
        climbing.clear();
        for (size_t i = 0; i < asked.size(); ++i) {
            const auto up = xcbReply(xcb_query_tree_reply, c, asked[i]);
            // Gone, or a child of the root that came after the root was read.
            if (up && up->parent != XCB_WINDOW_NONE && up->parent != root)
                climbing.emplace_back(higher[i].first, up->parent);
        }
    }
    std::ranges::stable_sort(placed, {}, &std::pair<int, xcb_window_t>::first);
    std::vector<xcb_window_t> order;
    order.reserve(placed.size());
    for (const auto& [at, client] : placed)
        order.push_back(client);
    return order;
}

} // namespace XcbProperties
