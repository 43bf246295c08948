#pragma once

#include "KeyEvent.h"

#include <functional>

// Observes key presses of every application without taking them: the keys still reach the
// window that has the focus. Key presses are handed over and never logged.
class KeyEventMonitor {
public:
    virtual ~KeyEventMonitor() = default;

    // Starts delivering key-down events (auto-repeats flagged), modifiers read in the system-wide
    // domain, on the thread that owns the monitor. A running monitor gets the new handler.
    virtual bool start(std::function<void(const KeyEvent&)> onKeyDown) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};
