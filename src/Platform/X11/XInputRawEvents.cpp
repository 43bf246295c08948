#include "XInputRawEvents.h"

#include "XcbConnection.h"
#include "XcbReply.h"

#include <cstdlib>
#include <xcb/xinput.h>

XInputRawEvents::~XInputRawEvents() {
    close();
}

bool XInputRawEvents::open(std::uint32_t eventMask, EventHandler onEvent, std::function<void()> afterBatch,
                           OtherEventHandler onOtherEvent, std::uint16_t minorVersion) {
    close();
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    int screenNumber = 0;
    m_connection = xcb_connect(display, &screenNumber);
    const xcb_query_extension_reply_t* ext = m_connection && !xcb_connection_has_error(m_connection)
                                                 ? xcb_get_extension_data(m_connection, &xcb_input_id)
                                                 : nullptr;
    const xcb_screen_t* screen =
        ext && ext->present ? XcbConnection::screenOf(m_connection, screenNumber) : nullptr;
    if (!screen) {
        close();
        return false;
    }
    m_opcode = ext->major_opcode;
    m_root = screen->root;
    const auto version = xcbReply(xcb_input_xi_query_version_reply, m_connection,
                                  xcb_input_xi_query_version(m_connection, 2, minorVersion));
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, eventMask};
    if (!version || version->major_version < 2 ||
        xcbCheck(m_connection,
                 xcb_input_xi_select_events_checked(m_connection, screen->root, 1, &selection.head))) {
        close();
        return false;
    }
    m_onEvent = std::move(onEvent);
    m_afterBatch = std::move(afterBatch);
    m_onOtherEvent = std::move(onOtherEvent);
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { read(); });
    xcb_flush(m_connection);
    return true;
}

void XInputRawEvents::close() {
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

void XInputRawEvents::read() {
    XcbEvent event(m_connection ? xcb_poll_for_event(m_connection) : nullptr);
    while (event) {
        do {
            if ((event->response_type & 0x7f) != XCB_GE_GENERIC) {
                if (event->response_type != 0 && m_onOtherEvent)
                    m_onOtherEvent(*event);
            } else if (const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
                       ge->extension == m_opcode && m_onEvent) {
                m_onEvent(*ge);
            }
            event.reset(m_connection ? xcb_poll_for_event(m_connection) : nullptr);
        } while (event);
        // The listener may close us: a copy outlives that.
        if (auto afterBatch = m_afterBatch)
            afterBatch();
        // A reply the listener waited for reads the events behind it into xcb's queue, where the
        // socket notifier never hears of them: they make the next batch at once.
        event.reset(m_connection ? xcb_poll_for_queued_event(m_connection) : nullptr);
    }
}
