#pragma once

#include "support/WaitUntil.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <xcb/xcb.h>

// Returns once this process has handled every X event the server sent it before the call, and the
// work those events queued on the main thread: a change of a property of `window` (a shown top-level
// window of ours) comes back as an event after all of them. A state read by a round trip is the
// server's; the code that waits for the event of that change may not have run yet. False when no
// event came back in time or there is no X connection.
inline bool waitForXEventsHandled(QWidget* window, int timeoutMs = 3000) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window)
        return false;
    const xcb_window_t w = xcb_window_t(window->winId());
    static const char name[] = "ZR_TEST_EVENT_FENCE";
    xcb_intern_atom_reply_t* interned =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!interned)
        return false;
    const xcb_atom_t marker = interned->atom;
    std::free(interned);

    struct Fence final : QAbstractNativeEventFilter {
        xcb_window_t window;
        xcb_atom_t atom;
        bool seen = false;
        Fence(xcb_window_t w, xcb_atom_t a) : window(w), atom(a) {}
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                seen = seen || (notify->window == window && notify->atom == atom);
            }
            return false;
        }
    } fence(w, marker);
    qApp->installNativeEventFilter(&fence);
    const uint32_t value = 1;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, marker, XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(c);
    const bool seen = waitUntil([&] { return fence.seen; }, timeoutMs);
    qApp->removeNativeEventFilter(&fence);
    // What the events before it posted is delivered before anything posted after.
    QCoreApplication::processEvents();
    return seen;
}
