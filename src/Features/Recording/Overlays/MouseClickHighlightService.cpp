/*
 * Turns the button and motion events of the desktop input observer into press, release and drag
 * callbacks for one recorded rectangle. A press inside the rectangle sets a flag that lets later
 * drags and the release through, and stop() ends the subscription and clears flag and callbacks.
 */
#include "MouseClickHighlightService.h"

#include "Platform/Geometry/CGRectMath.h"

namespace {

constexpr double throttleSeconds = 0.008;
constexpr int leftButton = 1, rightButton = 3;

} // namespace

MouseClickHighlightService::MouseClickHighlightService(DesktopInputObserver* input, ScreenSpace space,
                                                       Clock now)
    : m_input(input), m_space(space), m_now(std::move(now)) {}

MouseClickHighlightService::~MouseClickHighlightService() {
    // The subscribed handlers capture `this`, so the subscription must not outlive the object.
    stop();
}

void MouseClickHighlightService::start(const QRectF& recordingRect) {
    // A second start while running keeps the first rectangle and subscription.
    if (isRunning() || !m_input)
        return;
    m_recordingRect = recordingRect;
    DesktopInputHandlers handlers;
    handlers.onButton = [this](const DesktopButtonEvent& event) { handleButton(event); };
    // Moves are watched only when someone asked for them; drags ride on the same motion.
    handlers.onMotion = [this](const QPointF& at) { handleMotion(at); };
    m_subscription = m_input->subscribe(std::move(handlers));
}

void MouseClickHighlightService::stop() {
    if (m_subscription)
        m_input->unsubscribe(m_subscription);
    m_subscription = 0;
    m_isMouseDown = false;
    // Callbacks have to be assigned again before another start().
    onMouseDown = nullptr;
    onMouseUp = nullptr;
    onMouseDragged = nullptr;
    onMouseMoved = nullptr;
}

void MouseClickHighlightService::handleButton(const DesktopButtonEvent& event) {
    if (event.button != leftButton && event.button != rightButton)
        return;
    const QPointF location = m_space.fromRoot(event.rootLocation);
    if (event.pressed) {
        if (!CGRectMath::containsPoint(m_recordingRect, location))
            return;
        m_isMouseDown = true;
        if (onMouseDown)
            onMouseDown(location);
        return;
    }
    // A release counts only after a press that began inside, wherever the pointer is by then.
    if (!m_isMouseDown)
        return;
    m_isMouseDown = false;
    if (onMouseUp)
        onMouseUp();
}

void MouseClickHighlightService::handleMotion(const QPointF& rootLocation) {
    const QPointF location = m_space.fromRoot(rootLocation);
    const double now = m_now();
    // Drags and moves keep separate times, so one never uses up the other's 8 ms.
    if (m_isMouseDown && onMouseDragged && now - m_lastDragTime >= throttleSeconds) {
        m_lastDragTime = now;
        onMouseDragged(location);
    }
    if (onMouseMoved && now - m_lastMoveTime >= throttleSeconds) {
        m_lastMoveTime = now;
        onMouseMoved(location);
    }
}
