#pragma once

#include "Platform/Input/DesktopInputObserver.h"

// The desktop's input in memory: the test plays the events, and can refuse the connection.
class FakeDesktopInputObserver : public DesktopInputObserver {
public:
    using DesktopInputObserver::deliverButton;
    using DesktopInputObserver::deliverKey;
    using DesktopInputObserver::deliverModifierState;
    using DesktopInputObserver::deliverMotion;

    bool available = true;
    int opens = 0;
    int closes = 0;

    // A click at a root point.
    void click(const QPointF& at, int button = 1) {
        deliverButton(button, true, at);
        deliverButton(button, false, at);
    }

protected:
    bool openConnection() override {
        if (!available)
            return false;
        ++opens;
        return true;
    }
    void closeConnection() override { ++closes; }
};
