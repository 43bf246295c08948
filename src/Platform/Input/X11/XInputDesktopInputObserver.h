#pragma once

#include "Platform/Input/DesktopInputObserver.h"

#include <memory>

// DesktopInputObserver over XInput 2 raw events on the root window and XKB state events, on a
// connection of its own that is open only while a client is subscribed. Raw events carry no
// position: the pointer is asked once for each batch that holds a button or a motion.
class XInputDesktopInputObserver : public DesktopInputObserver {
public:
    XInputDesktopInputObserver();
    ~XInputDesktopInputObserver() override;

protected:
    bool openConnection() override;
    void closeConnection() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
