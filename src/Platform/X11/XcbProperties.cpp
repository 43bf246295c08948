#include "XcbProperties.h"

#include "XcbAtoms.h"
#include "XcbReply.h"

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

} // namespace XcbProperties
