/*
 * Folds the raw motion events of a batch into one flag, then calls the listener once if it was
 * set. The connection opens in start and closes in stop or the destructor.
 */
#include "XInputPointerMotionMonitor.h"

#include "Platform/X11/XInputRawEvents.h"

#include <utility>
#include <xcb/xinput.h>

struct XInputPointerMotionMonitor::Private {
    XInputRawEvents events;
    bool moved = false;
    std::function<void()> onMotion;

    void close() { events.close(); }
};

XInputPointerMotionMonitor::XInputPointerMotionMonitor(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {}

XInputPointerMotionMonitor::~XInputPointerMotionMonitor() {
    d->close();
}

bool XInputPointerMotionMonitor::start(std::function<void()> onMotion) {
    // The listener is stored before the check, so a start while running just replaces it.
    d->onMotion = std::move(onMotion);
    if (d->events.isOpen())
        return true;
    return d->events.open(
        XCB_INPUT_XI_EVENT_MASK_RAW_MOTION,
        [this](const xcb_ge_generic_event_t& ge) { d->moved |= ge.event_type == XCB_INPUT_RAW_MOTION; },
        [this] { readEvents(); });
}

void XInputPointerMotionMonitor::stop() {
    d->close();
    d->onMotion = nullptr;
}

bool XInputPointerMotionMonitor::isRunning() const {
    return d->events.isOpen();
}

void XInputPointerMotionMonitor::readEvents() {
    // One report for a batch: the listener reads the position once.
    const bool moved = std::exchange(d->moved, false);
    if (moved && d->onMotion) {
        // The copy keeps the function alive if it calls stop, which resets d->onMotion.
        auto handler = d->onMotion;
        handler();
    }
}
