#include "Platform/X11/XInputRawEvents.h"
#include "Platform/X11/XcbReply.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

namespace {

// A press and release of the key `keycode` through XTEST, done when this returns.
void fakeKey(xcb_connection_t* c, std::uint8_t keycode) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(c, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcbReply(xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
}

} // namespace

// A listener that waits for a reply after a batch has xcb read the events behind the reply into
// its queue, where the socket never wakes anyone for them: they still come, without another one
// to push them out.
TEST(XInputRawEvents, EventsReadInWhileTheListenerWaitsForAReplyStillCome) {
    xcb_connection_t* keyboard = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(keyboard));
    XInputRawEvents events;
    int presses = 0, batches = 0;
    ASSERT_TRUE(events.open(
        XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS,
        [&](const xcb_ge_generic_event_t& ge) { presses += ge.event_type == XCB_INPUT_RAW_KEY_PRESS; },
        [&] {
            if (++batches != 1)
                return;
            // The second key is sent before our request, so its event comes ahead of the reply.
            fakeKey(keyboard, 38);
            xcbReply(xcb_get_input_focus_reply, events.connection(),
                     xcb_get_input_focus(events.connection()));
        }));
    fakeKey(keyboard, 38);
    EXPECT_TRUE(waitUntil([&] { return presses == 2; }, 3000))
        << presses << " presses in " << batches << " batches";
    events.close();
    xcb_disconnect(keyboard);
}
