#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

// Moves the pointer of the test display as a device would (XTEST), so that raw motion events
// follow; `xdotool mousemove` warps the pointer, which no device reports.
inline void xtestMovePointer(int x, int y) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(x), std::int16_t(y), 0);
    // A round trip: the motion has happened when this returns.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// A double click of the first button where the pointer is, as a person makes it: the four events
// go to the server in one go, which spaces them itself. Sent one by one, a loaded machine can hold
// the sender back between the clicks for longer than a double click lasts, and two single clicks
// arrive.
inline void xtestDoubleClick() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The delay (ms) the server waits before it carries each event out.
    for (const auto& [type, delay] : {std::pair{XCB_BUTTON_PRESS, 0}, std::pair{XCB_BUTTON_RELEASE, 40},
                                      std::pair{XCB_BUTTON_PRESS, 60}, std::pair{XCB_BUTTON_RELEASE, 40}})
        xcb_test_fake_input(c, std::uint8_t(type), 1, std::uint32_t(delay), root, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// The pointer moved to (x, y) as a device moves it, then a double click there.
inline void xtestDoubleClickAt(int x, int y) {
    xtestMovePointer(x, y);
    xtestDoubleClick();
}

// A touchpad tap with the finger's jitter in it: a press at (x, y), the pointer `dx` to the right
// and the release there, in one go, as the device reports them. Under a grab of the server: a loaded
// server may otherwise serve another client between the three, and an application that asks for
// the pointer on the move then finds the button still held, a drag of `dx`.
inline void xtestFlickAt(int x, int y, int dx) {
    xtestMovePointer(x, y);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_server(c);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, 0, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, 0, root, std::int16_t(x + dx), std::int16_t(y), 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, 0, root, 0, 0, 0);
    xcb_ungrab_server(c);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// Runs `send(connection, root)` on a connection of its own, then a round trip: what it sent has
// happened when this returns.
template <typename Send> void withXTest(const Send& send) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        send(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
}

// The first button pressed (or released) where the pointer is, as a device does it.
inline void xtestButton(bool down) {
    withXTest([&](xcb_connection_t* c, xcb_window_t root) {
        xcb_test_fake_input(c, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, 0, root, 0, 0, 0);
    });
}

// The pointer moved to (x, y) and the first button pressed there in one go, as a quick hand, a pen
// or a touch screen does it: under a grab of the server, so that no other client is served between
// the two and none can answer the arrival before the press.
inline void xtestPressOnArrival(int x, int y) {
    withXTest([&](xcb_connection_t* c, xcb_window_t root) {
        xcb_grab_server(c);
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, 0, root, std::int16_t(x), std::int16_t(y), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, 0, root, 0, 0, 0);
        xcb_ungrab_server(c);
    });
}
