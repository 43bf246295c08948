// The X11 definitions of the window-system functions that serve moving a window by hand.
#include "Platform/WindowSystem/WindowSystem.h"

#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbReply.h"
#include "X11QtConnection.h"

#include <QWidget>

#include <xcb/xcb.h>

namespace {

uint16_t buttonMask(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return XCB_BUTTON_MASK_1;
    case Qt::MiddleButton:
        return XCB_BUTTON_MASK_2;
    case Qt::RightButton:
        return XCB_BUTTON_MASK_3;
    default:
        return 0;
    }
}

} // namespace

namespace WindowSystem {

bool isButtonHeld(Qt::MouseButton button) {
    xcb_connection_t* c = qtConnection();
    if (!c)
        return true;
    const auto pointer = xcbReply(xcb_query_pointer_reply, c, xcb_query_pointer(c, rootOf(c)));
    return !pointer || (pointer->mask & buttonMask(button)) != 0;
}

void cancelSystemMove(QWidget* window) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window || !window->internalWinId())
        return;
    const xcb_atom_t moveResize = XcbAtoms::intern(c, "_NET_WM_MOVERESIZE");
    if (moveResize == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->internalWinId());
    event.type = moveResize;
    event.data.data32[2] = 11; // _NET_WM_MOVERESIZE_CANCEL
    event.data.data32[3] = XCB_BUTTON_INDEX_1;
    event.data.data32[4] = 1; // from a normal application
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace WindowSystem
