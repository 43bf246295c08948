#include "XInputPointerMotionMonitor.h"

#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbReply.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

struct XInputPointerMotionMonitor::Private {
    xcb_connection_t* connection = nullptr;
    std::uint8_t xinputOpcode = 0;
    std::function<void()> onMotion;
    std::unique_ptr<QSocketNotifier> notifier;

    void close() {
        notifier.reset();
        if (connection)
            xcb_disconnect(connection);
        connection = nullptr;
    }

    bool open() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return false;
        int screenNumber = 0;
        connection = xcb_connect(display, &screenNumber);
        const xcb_query_extension_reply_t* ext = connection && !xcb_connection_has_error(connection)
                                                     ? xcb_get_extension_data(connection, &xcb_input_id)
                                                     : nullptr;
        const xcb_screen_t* screen =
            ext && ext->present ? XcbConnection::screenOf(connection, screenNumber) : nullptr;
        if (!screen) {
            close();
            return false;
        }
        xinputOpcode = ext->major_opcode;
        const auto version = xcbReply(xcb_input_xi_query_version_reply, connection,
                                      xcb_input_xi_query_version(connection, 2, 0));
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
        if (!version || version->major_version < 2 ||
            xcbCheck(connection,
                     xcb_input_xi_select_events_checked(connection, screen->root, 1, &selection.head))) {
            close();
            return false;
        }
        return true;
    }
};

XInputPointerMotionMonitor::XInputPointerMotionMonitor(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {}

XInputPointerMotionMonitor::~XInputPointerMotionMonitor() {
    d->close();
}

bool XInputPointerMotionMonitor::start(std::function<void()> onMotion) {
    d->onMotion = std::move(onMotion);
    if (d->connection)
        return true;
    if (!d->open())
        return false;
    d->notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(d->connection), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    xcb_flush(d->connection);
    return true;
}

void XInputPointerMotionMonitor::stop() {
    d->close();
    d->onMotion = nullptr;
}

bool XInputPointerMotionMonitor::isRunning() const {
    return d->connection != nullptr;
}

void XInputPointerMotionMonitor::readEvents() {
    bool moved = false;
    while (d->connection) {
        const XcbEvent event(xcb_poll_for_event(d->connection));
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event.get());
            moved |= ge->extension == d->xinputOpcode && ge->event_type == XCB_INPUT_RAW_MOTION;
        }
    }
    // One report for a batch: the listener reads the position once.
    if (moved && d->onMotion) {
        auto handler = d->onMotion;
        handler();
    }
}
