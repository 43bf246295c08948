#pragma once

#include <functional>

// Tells of every pointer motion anywhere on the desktop (nothing of where: the listener reads the
// position itself). Observes only between start and stop.
class PointerMotionMonitor {
public:
    virtual ~PointerMotionMonitor() = default;
    // `onMotion` runs on the thread that started the monitor.
    virtual bool start(std::function<void()> onMotion) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};
