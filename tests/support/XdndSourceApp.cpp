// Another application dragging files onto the test display, as a file manager does: an XDND
// source offering "text/uri-list" that drops on whatever XDND-aware window lies at a point of the
// root window.
//
//   zr_xdnd_source X Y URI... [--remove-on-drop PATH]
//
// --remove-on-drop removes PATH as the drop is sent, before the target can read it: a file that
// vanishes during the drop. Prints one line saying how the drop ended; the exit status is
// 0 dropped and taken, 1 dropped and refused, 2 refused while hovering, 3 no XDND window at the
// point, 4 the target stopped answering, 5 bad arguments or no display.
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The XDND version the window speaks, 0 when it takes no drops.
uint32_t xdndVersion(xcb_connection_t* c, xcb_window_t w, xcb_atom_t aware) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, aware, XCB_ATOM_ATOM, 0, 1), nullptr);
    uint32_t version = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        version = *static_cast<uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return version;
}

// The topmost window under the root point that takes drops: the path down the window tree, as a
// pointer would find it.
xcb_window_t targetAt(xcb_connection_t* c, xcb_window_t root, int16_t x, int16_t y, xcb_atom_t aware) {
    xcb_window_t parent = root;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_translate_coordinates_reply_t* r =
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, parent, x, y), nullptr);
        const xcb_window_t child = r ? r->child : xcb_window_t(XCB_WINDOW_NONE);
        std::free(r);
        if (child == XCB_WINDOW_NONE)
            return XCB_WINDOW_NONE;
        if (xdndVersion(c, child, aware) > 0)
            return child;
        parent = child;
    }
    return XCB_WINDOW_NONE;
}

struct Atoms {
    xcb_atom_t aware, enter, position, status, leave, drop, finished, selection, actionCopy, uriList, targets;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> uris;
    std::string removeOnDrop;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--remove-on-drop") == 0 && i + 1 < argc)
            removeOnDrop = argv[++i];
        else
            uris.emplace_back(argv[i]);
    }
    if (argc < 4 || uris.empty()) {
        std::printf("usage: zr_xdnd_source X Y URI... [--remove-on-drop PATH]\n");
        return 5;
    }
    const auto x = int16_t(std::atoi(argv[1])), y = int16_t(std::atoi(argv[2]));
    std::string payload;
    for (const std::string& uri : uris)
        payload += uri + "\r\n";

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::printf("no display\n");
        return 5;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const Atoms a{atom(c, "XdndAware"),     atom(c, "XdndEnter"),     atom(c, "XdndPosition"),
                  atom(c, "XdndStatus"),    atom(c, "XdndLeave"),     atom(c, "XdndDrop"),
                  atom(c, "XdndFinished"),  atom(c, "XdndSelection"), atom(c, "XdndActionCopy"),
                  atom(c, "text/uri-list"), atom(c, "TARGETS")};

    const xcb_window_t source = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, source, screen->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    xcb_set_selection_owner(c, source, a.selection, XCB_CURRENT_TIME);

    const xcb_window_t target = targetAt(c, screen->root, x, y, a.aware);
    if (target == XCB_WINDOW_NONE) {
        std::printf("no drop target at %d,%d\n", x, y);
        return 3;
    }
    const uint32_t version = std::min<uint32_t>(5, xdndVersion(c, target, a.aware));

    const auto send = [&](xcb_atom_t type, uint32_t d1, uint32_t d2, uint32_t d3, uint32_t d4) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = target;
        m.type = type;
        m.data.data32[0] = source;
        m.data.data32[1] = d1;
        m.data.data32[2] = d2;
        m.data.data32[3] = d3;
        m.data.data32[4] = d4;
        xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
        xcb_flush(c);
    };
    // Answers a request for the dragged data.
    const auto serve = [&](const xcb_selection_request_event_t& r) {
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.time = r.time;
        n.requestor = r.requestor;
        n.selection = r.selection;
        n.target = r.target;
        n.property = r.property == XCB_ATOM_NONE ? r.target : r.property;
        if (r.target == a.uriList) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, n.property, a.uriList, 8,
                                uint32_t(payload.size()), payload.data());
        } else if (r.target == a.targets) {
            const xcb_atom_t offered[] = {a.targets, a.uriList};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r.requestor, n.property, XCB_ATOM_ATOM, 32, 2,
                                offered);
        } else {
            n.property = XCB_ATOM_NONE;
        }
        xcb_send_event(c, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(c);
    };
    // Serves the target until it sends `type` (its message returned), or until the time is up.
    const auto awaitMessage = [&](xcb_atom_t type,
                                  int timeoutMs) -> std::optional<xcb_client_message_event_t> {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                const uint8_t kind = e->response_type & 0x7f;
                std::optional<xcb_client_message_event_t> found;
                if (kind == XCB_SELECTION_REQUEST)
                    serve(*reinterpret_cast<xcb_selection_request_event_t*>(e));
                else if (kind == XCB_CLIENT_MESSAGE &&
                         reinterpret_cast<xcb_client_message_event_t*>(e)->type == type)
                    found = *reinterpret_cast<xcb_client_message_event_t*>(e);
                std::free(e);
                if (found)
                    return found;
            }
            if (xcb_connection_has_error(c))
                return std::nullopt;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&fd, 1, int(left.count()));
        }
    };

    send(a.enter, version << 24, a.uriList, XCB_ATOM_NONE, XCB_ATOM_NONE);
    send(a.position, 0, uint32_t(x) << 16 | uint16_t(y), XCB_CURRENT_TIME, a.actionCopy);
    const auto status = awaitMessage(a.status, 10000);
    if (!status) {
        std::printf("the target did not answer the position\n");
        return 4;
    }
    if (!(status->data.data32[1] & 1)) {
        send(a.leave, 0, 0, 0, 0);
        std::printf("refused while hovering\n");
        return 2;
    }
    if (!removeOnDrop.empty())
        std::remove(removeOnDrop.c_str());
    send(a.drop, 0, XCB_CURRENT_TIME, 0, 0);
    const auto finished = awaitMessage(a.finished, 15000);
    if (!finished) {
        std::printf("the target did not finish the drop\n");
        return 4;
    }
    const bool taken = version < 5 || (finished->data.data32[1] & 1);
    std::printf(taken ? "dropped\n" : "refused\n");
    xcb_disconnect(c);
    return taken ? 0 : 1;
}
