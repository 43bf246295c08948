#pragma once

#include <functional>

// Tells of every scroll-wheel step anywhere on the desktop, without taking it. Observes only
// between start and stop; nothing of it is logged.
class ScrollWheelMonitor {
public:
    struct Event {
        double deltaX = 0;             // positive to the right
        double deltaY = 0;             // positive towards the end of the page (wheel down)
        bool hasPreciseDeltas = false; // points of smooth scrolling; else lines
        bool isSynthetic = false;      // posted by our own automatic scroller
    };
    virtual ~ScrollWheelMonitor() = default;
    // `onScroll` runs on the thread that started the monitor.
    virtual bool start(std::function<void(const Event&)> onScroll) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};
