#pragma once

#include "Platform/Geometry/ScreenSpace.h"
#include "Platform/Input/DesktopInputObserver.h"

#include <QPointF>
#include <QRectF>
#include <functional>

// Tells of left and right presses inside the recorded rectangle, their releases and drags, and of
// every pointer move, in global y-up points. Drags and moves come at most once per 8 ms each.
class MouseClickHighlightService {
public:
    using Clock = std::function<double()>; // seconds
    MouseClickHighlightService(DesktopInputObserver* input, ScreenSpace space, Clock now);
    ~MouseClickHighlightService();
    MouseClickHighlightService(const MouseClickHighlightService&) = delete;
    MouseClickHighlightService& operator=(const MouseClickHighlightService&) = delete;

    std::function<void(QPointF)> onMouseDown;
    std::function<void()> onMouseUp;
    std::function<void(QPointF)> onMouseDragged;
    // Must be set before start() to be called at all.
    std::function<void(QPointF)> onMouseMoved;

    void start(const QRectF& recordingRect);
    // Ends observing and forgets the callbacks.
    void stop();
    bool isRunning() const { return m_subscription != 0; }
    bool isMouseDown() const { return m_isMouseDown; }

private:
    void handleButton(const DesktopButtonEvent& event);
    void handleMotion(const QPointF& rootLocation);

    DesktopInputObserver* m_input;
    ScreenSpace m_space;
    Clock m_now;
    DesktopInputObserver::Subscription m_subscription = 0;
    QRectF m_recordingRect;
    bool m_isMouseDown = false;
    double m_lastMoveTime = 0;
    double m_lastDragTime = 0;
};
