#pragma once

#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <xcb/xcb.h>

// A connection of its own to $DISPLAY with XInput 2 raw events of every master device selected on
// the root window, read whenever its socket wakes the event loop. Raw events reach us whatever
// window has the pointer or the keyboard, and a connection of our own keeps them out of Qt's.
class XInputRawEvents {
public:
    using EventHandler = std::function<void(const xcb_ge_generic_event_t&)>;
    // Events of other extensions the owner selected on the same connection (XKB state, say).
    using OtherEventHandler = std::function<void(const xcb_generic_event_t&)>;

    XInputRawEvents() = default;
    ~XInputRawEvents();
    XInputRawEvents(const XInputRawEvents&) = delete;
    XInputRawEvents& operator=(const XInputRawEvents&) = delete;

    // `eventMask` holds XCB_INPUT_XI_EVENT_MASK_RAW_* bits. `onEvent` sees each raw event of ours;
    // `afterBatch` runs once the socket is drained, and may close. False without a display or
    // without XInput 2.
    // `minorVersion` is the XInput 2 version we speak. A 2.0 client is sent no raw wheel buttons
    // (4–7); from 2.1 raw events also arrive while another client holds a grab.
    bool open(std::uint32_t eventMask, EventHandler onEvent, std::function<void()> afterBatch,
              OtherEventHandler onOtherEvent = nullptr, std::uint16_t minorVersion = 0);
    void close();
    bool isOpen() const { return m_connection != nullptr; }
    // For requests of the owner while open (pointer queries, further selections).
    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

private:
    void read();

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::uint8_t m_opcode = 0;
    EventHandler m_onEvent;
    OtherEventHandler m_onOtherEvent;
    std::function<void()> m_afterBatch;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
