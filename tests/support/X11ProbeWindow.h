#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <cstdlib>
#include <xcb/xcb.h>

// A grey window of the test's own, on a connection of its own, that counts the pointer events
// reaching it inside `watched` (root coordinates): a window of another application beneath ours.
// One that takes presses selects them (and gets the drag after them); one that does not selects
// only the motions of a held button, which reach it when a press went nowhere and nobody took the
// drag.
class X11ProbeWindow {
public:
    X11ProbeWindow(QRect frame, QRect watched, bool takesPresses) : m_watched(watched) {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_id = xcb_generate_id(m_c);
        const uint32_t mask =
            XCB_EVENT_MASK_BUTTON_MOTION |
            (takesPresses ? XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE : 0);
        const uint32_t values[] = {0xC8C8C8, 1, mask}; // the grey, override-redirect, the events
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_id, screen->root, int16_t(frame.x()),
                          int16_t(frame.y()), uint16_t(frame.width()), uint16_t(frame.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_c, m_id);
        roundTrip();
    }
    ~X11ProbeWindow() {
        if (m_id)
            xcb_destroy_window(m_c, m_id);
        xcb_disconnect(m_c);
    }
    X11ProbeWindow(const X11ProbeWindow&) = delete;
    X11ProbeWindow& operator=(const X11ProbeWindow&) = delete;

    // Mapped and painted: its grey shows in the watched part.
    bool isShown() const {
        const QPoint p = m_watched.topLeft() + QPoint(5, 5);
        return m_id && QGuiApplication::primaryScreen()
                               ->grabWindow(0, p.x(), p.y(), 1, 1)
                               .toImage()
                               .pixelColor(0, 0) == QColor(200, 200, 200);
    }
    // What reached it inside the watched part so far, as "press", "release" and "drag" words.
    QStringList received() {
        roundTrip();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
            const uint8_t type = event->response_type & 0x7f;
            const auto* pointer = reinterpret_cast<const xcb_button_press_event_t*>(event);
            const bool inside = m_watched.contains(QPoint(pointer->root_x, pointer->root_y));
            if (inside && type == XCB_BUTTON_PRESS)
                m_received << QStringLiteral("press");
            else if (inside && type == XCB_BUTTON_RELEASE)
                m_received << QStringLiteral("release");
            else if (inside && type == XCB_MOTION_NOTIFY && !m_received.endsWith(QStringLiteral("drag")))
                m_received << QStringLiteral("drag");
            free(event);
        }
        return m_received;
    }
    // Holds the pointer, as another application's menu or drag does for a moment.
    bool grabPointer() {
        auto* reply =
            xcb_grab_pointer_reply(m_c,
                                   xcb_grab_pointer(m_c, 0, m_id, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                                    XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
                                   nullptr);
        const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        free(reply);
        return granted;
    }
    void ungrabPointer() {
        xcb_ungrab_pointer(m_c, XCB_CURRENT_TIME);
        roundTrip();
    }

private:
    void roundTrip() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

    QRect m_watched;
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_id = 0;
    QStringList m_received;
};
