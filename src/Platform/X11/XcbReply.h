#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// xcb hands out replies, errors and events allocated with malloc; these holders free them.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};

template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;
using XcbError = XcbReply<xcb_generic_error_t>;
using XcbEvent = XcbReply<xcb_generic_event_t>;

// The reply of a request, or null (the error, when asked for, in `error`):
//   auto geometry = xcbReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, w));
template <typename ReplyFunction, typename Cookie>
auto xcbReply(ReplyFunction function, xcb_connection_t* c, Cookie cookie, XcbError* error = nullptr) {
    xcb_generic_error_t* raw = nullptr;
    auto* reply = function(c, cookie, error ? &raw : nullptr);
    if (error)
        error->reset(raw);
    return XcbReply<std::remove_pointer_t<decltype(reply)>>(reply);
}

// The error of a checked request, or null when it succeeded.
inline XcbError xcbCheck(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    return XcbError(xcb_request_check(c, cookie));
}
