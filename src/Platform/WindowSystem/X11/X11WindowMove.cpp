// The X11 definitions of the window-system functions that serve moving a window by hand.
#include "Platform/WindowSystem/WindowSystem.h"

#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbReply.h"
#include "X11QtConnection.h"

#include <QWidget>
#include <cmath>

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

constexpr uint32_t moveResizeMove = 8;
constexpr uint32_t moveResizeCancel = 11;

void sendMoveResize(xcb_connection_t* c, xcb_window_t window, int16_t rootX, int16_t rootY,
                    uint32_t direction) {
    const xcb_atom_t moveResize = XcbAtoms::intern(c, "_NET_WM_MOVERESIZE");
    if (moveResize == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = moveResize;
    event.data.data32[0] = uint32_t(rootX);
    event.data.data32[1] = uint32_t(rootY);
    event.data.data32[2] = direction;
    event.data.data32[3] = XCB_BUTTON_INDEX_1;
    event.data.data32[4] = 1; // from a normal application
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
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

bool startSystemMove(QWidget* window, QPointF grip) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window || !window->internalWinId())
        return false;
    const auto w = xcb_window_t(window->internalWinId());
    const double ratio = window->devicePixelRatioF();
    const auto pointerCookie = xcb_query_pointer(c, rootOf(c));
    const auto gripCookie = xcb_translate_coordinates(c, w, rootOf(c), int16_t(std::lround(grip.x() * ratio)),
                                                      int16_t(std::lround(grip.y() * ratio)));
    const auto pointer = xcbReply(xcb_query_pointer_reply, c, pointerCookie);
    const auto atRoot = xcbReply(xcb_translate_coordinates_reply, c, gripCookie);
    if (!pointer || !atRoot || !(pointer->mask & XCB_BUTTON_MASK_1))
        return false;
    // The press's own grab would keep the manager from taking the pointer.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    sendMoveResize(c, w, atRoot->dst_x, atRoot->dst_y, moveResizeMove);
    return true;
}

void cancelSystemMove(QWidget* window) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window || !window->internalWinId())
        return;
    sendMoveResize(c, xcb_window_t(window->internalWinId()), 0, 0, moveResizeCancel);
}

} // namespace WindowSystem
