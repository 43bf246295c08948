/*
 * Collects raw presses of the wheel buttons as scroll events and passes them to the handler after
 * each batch. Releases are never queued, so one click of the wheel gives one event.
 */
#include "XInputScrollWheelMonitor.h"

#include "Platform/X11/XInputRawEvents.h"

#include <utility>
#include <vector>
#include <xcb/xinput.h>

struct XInputScrollWheelMonitor::Private {
    XInputRawEvents events;
    std::vector<Event> pending;
    std::function<void(const Event&)> onScroll;
};

XInputScrollWheelMonitor::XInputScrollWheelMonitor(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {}

XInputScrollWheelMonitor::~XInputScrollWheelMonitor() {
    d->events.close();
}

// The first value is horizontal and positive to the left, the second vertical and positive
// downwards: button 5 gives 0, 1 and button 6 gives 1, 0.
std::optional<ScrollWheelMonitor::Event> XInputScrollWheelMonitor::eventForButton(std::uint32_t button) {
    switch (button) {
    case 4: // wheel up: towards the top of the page
        return Event{0, -1, false, false};
    case 5:
        return Event{0, 1, false, false};
    case 6: // tilt left
        return Event{1, 0, false, false};
    case 7:
        return Event{-1, 0, false, false};
    default:
        return std::nullopt;
    }
}

bool XInputScrollWheelMonitor::start(std::function<void(const Event&)> onScroll) {
    d->onScroll = std::move(onScroll);
    // When already running, start only swaps the handler.
    if (d->events.isOpen())
        return true;
    return d->events.open(
        XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS,
        [this](const xcb_ge_generic_event_t& ge) {
            if (ge.event_type != XCB_INPUT_RAW_BUTTON_PRESS)
                return;
            const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(ge);
            if (auto event = eventForButton(raw.detail))
                d->pending.push_back(*event);
        },
        [this] {
            // Events and handler are both taken before the first call, since a handler may call
            // stop, which clears pending and resets onScroll.
            auto events = std::exchange(d->pending, {});
            auto handler = d->onScroll;
            for (const Event& event : events)
                if (handler)
                    handler(event);
        });
}

void XInputScrollWheelMonitor::stop() {
    d->events.close();
    d->pending.clear();
    d->onScroll = nullptr;
}

bool XInputScrollWheelMonitor::isRunning() const {
    return d->events.isOpen();
}
