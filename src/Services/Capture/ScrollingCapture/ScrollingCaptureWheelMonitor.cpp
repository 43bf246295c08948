/*
 * Turns presses of the desktop's wheel buttons into scroll events for one callback. start()
 * replaces any earlier subscription and stop(), which the destructor also calls, ends it; the
 * subscription id, 0 for none, is the state they share.
 */
#include "ScrollingCaptureWheelMonitor.h"

#include "Platform/Input/SyntheticScrollPoster.h"
#include "ScrollingCaptureSessionMetrics.h"

ScrollingCaptureWheelMonitor::ScrollingCaptureWheelMonitor(DesktopInputObserver* observer,
                                                           SyntheticScrollPoster* poster,
                                                           std::function<ScreenSpace()> space)
    : m_observer(observer), m_poster(poster), m_space(std::move(space)) {}

ScrollingCaptureWheelMonitor::~ScrollingCaptureWheelMonitor() {
    stop();
}

bool ScrollingCaptureWheelMonitor::start(std::function<void(const ScrollingCaptureScrollEvent&)> onScroll) {
    // Without this a second start() would overwrite the only id of the earlier subscription, whose
    // handler captures this object and could then no longer be removed.
    stop();
    if (!m_observer)
        return false;
    DesktopInputHandlers handlers;
    handlers.onButton = [this, onScroll = std::move(onScroll)](const DesktopButtonEvent& e) {
        if (!e.pressed || e.button < 4 || e.button > 7)
            return;
        ScrollingCaptureScrollEvent event;
        // Down and right are positive: button 5 gives deltaY 1, button 6 gives deltaX -1.
        event.deltaY = e.button == 4 ? -1 : e.button == 5 ? 1 : 0;
        event.deltaX = e.button == 6 ? -1 : e.button == 7 ? 1 : 0;
        // Where the pointer was when the event arrived, in the selection's space.
        event.pointer = (m_space ? m_space() : ScreenSpace()).fromRoot(e.rootLocation);
        event.isSynthetic = m_poster && m_poster->claim(e.button, e.sourceDevice, scrollingCaptureUptime());
        onScroll(event);
    };
    m_subscription = m_observer->subscribe(std::move(handlers));
    return m_subscription != 0;
}

void ScrollingCaptureWheelMonitor::stop() {
    if (m_observer && m_subscription)
        m_observer->unsubscribe(m_subscription);
    m_subscription = 0;
}
