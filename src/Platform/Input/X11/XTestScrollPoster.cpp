/*
 * Posts wheel clicks as fake button input and reads the pointer over one X connection. The
 * constructor looks up the XTEST extension once, and both posting methods refuse when it is absent
 * or the connection is gone. The conditional click runs the pointer query, the caller's check and
 * the click under one server grab, all on this connection.
 */
#include "XTestScrollPoster.h"

#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbReply.h"

#include <QByteArray>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

struct XTestScrollPoster::Connection {
    XcbConnection connection;
    bool hasXTest = false;
    // The outer optional tells whether the lookup was made, the inner one whether it found a
    // device.
    mutable std::optional<std::optional<int>> device; // looked up once
};

XTestScrollPoster::XTestScrollPoster() : d(std::make_unique<Connection>()) {
    if (!d->connection.isConnected())
        return;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(d->connection.get(), &xcb_test_id);
    d->hasXTest = ext && ext->present;
}

XTestScrollPoster::~XTestScrollPoster() = default;

bool XTestScrollPoster::isAvailable() const {
    return d->hasXTest && d->connection.isConnected();
}

std::optional<SyntheticScrollPoster::Pointer> XTestScrollPoster::pointer() const {
    if (!d->connection.isConnected() || !d->connection.screen())
        return std::nullopt;
    xcb_connection_t* c = d->connection.get();
    const auto reply =
        xcbReply(xcb_query_pointer_reply, c, xcb_query_pointer(c, d->connection.screen()->root));
    // same_screen is false while the pointer is on another screen than this root's, where the
    // coordinates would mean nothing.
    if (!reply || !reply->same_screen)
        return std::nullopt;
    return Pointer{QPoint(reply->root_x, reply->root_y), reply->child};
}

bool XTestScrollPoster::postClick(int button) {
    if (!isAvailable())
        return false;
    xcb_connection_t* c = d->connection.get();
    const auto detail = std::uint8_t(button);
    const xcb_window_t root = d->connection.screen()->root;
    // A wheel click is a press and a release. XTEST reads the time as a delay, and
    // XCB_CURRENT_TIME is 0, so both happen at once.
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, root, 0, 0, 0);
    // A positive result says that the requests were written, not that the server has carried them
    // out.
    return xcb_flush(c) > 0;
}

SyntheticScrollPoster::Outcome XTestScrollPoster::postClickIf(int button, const PointerCheck& check) {
    if (!isAvailable())
        return Outcome::failed;
    xcb_connection_t* c = d->connection.get();
    // Holding the server keeps other clients from moving the pointer between the check and the
    // click; the fake input of this connection is still taken at once.
    xcb_grab_server(c);
    const auto at = pointer();
    Outcome outcome = Outcome::pointerRefused;
    // The check runs under the grab, so it must not wait for an answer on another X connection:
    // the server would hold that back.
    if (at && check(*at))
        outcome = postClick(button) ? Outcome::posted : Outcome::failed;
    xcb_ungrab_server(c);
    // Without this flush the ungrab could stay in the output buffer and other clients would remain
    // blocked.
    xcb_flush(c);
    return outcome;
}

std::optional<int> XTestScrollPoster::syntheticDevice() const {
    if (d->device)
        return *d->device;
    // Storing "none" first makes each early return below final, so a failed lookup is not
    // repeated.
    d->device = std::optional<int>();
    if (!d->connection.isConnected())
        return std::nullopt;
    xcb_connection_t* c = d->connection.get();
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
    if (!xi || !xi->present)
        return std::nullopt;
    if (!xcbReply(xcb_input_xi_query_version_reply, c, xcb_input_xi_query_version(c, 2, 0)))
        return std::nullopt;
    const auto reply =
        xcbReply(xcb_input_xi_query_device_reply, c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL));
    if (!reply)
        return std::nullopt;
    // The server's own slave pointer that XTEST input arrives from.
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER)
            continue;
        // The name in the reply has no terminating zero, hence the explicit length. Matching the
        // end accepts a prefix, as in "Virtual core XTEST pointer".
        const QByteArray name(xcb_input_xi_device_info_name(it.data),
                              xcb_input_xi_device_info_name_length(it.data));
        if (name.endsWith("XTEST pointer")) {
            d->device = std::optional<int>(it.data->deviceid);
            break;
        }
    }
    return *d->device;
}
