#pragma once

#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/Input/DesktopInputObserver.h"
#include "ScrollingCaptureInput.h"

class SyntheticScrollPoster;

// Wheel buttons of the desktop's input observer as scroll events: 4 and 5 scroll up and down,
// 6 and 7 left and right, one line per click. A click is our own automatic scrolling only while
// it matches one the poster recorded; any other, xdotool's included, is the user's. Subscribed
// only while a session captures.
class ScrollingCaptureWheelMonitor final : public ScrollingCaptureScrollMonitor {
public:
    ScrollingCaptureWheelMonitor(DesktopInputObserver* observer, SyntheticScrollPoster* poster,
                                 std::function<ScreenSpace()> space);
    ~ScrollingCaptureWheelMonitor() override;

    bool start(std::function<void(const ScrollingCaptureScrollEvent&)> onScroll) override;
    void stop() override;

private:
    DesktopInputObserver* m_observer;
    SyntheticScrollPoster* m_poster;
    std::function<ScreenSpace()> m_space;
    DesktopInputObserver::Subscription m_subscription = 0;
};
