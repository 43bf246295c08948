#pragma once

#include "Platform/Input/CaptureInputGrab.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

enum class CaptureButtonEvent {
    leftMouseDown,
    leftMouseUp,
    leftMouseDragged,
    rightMouseDown,
    rightMouseUp,
    rightMouseDragged
};
std::optional<CaptureButtonEvent> captureButtonEvent(CaptureInputEvent::Type type);

// The keys a live selection handles; every one of them is grabbed while the session runs.
enum class CaptureKeyEvent { escape, upArrow, downArrow, leftArrow, rightArrow, enter, space, tab, c };
std::optional<CaptureKeyEvent> captureKeyEvent(std::uint32_t keyCode);
// The stored key code of a session key (Return for enter).
std::uint32_t captureKeyCode(CaptureKeyEvent key);

// Locations are in the top-left global space (origin at the primary display's top-left, y down).
class CaptureEventTapDelegate {
public:
    virtual ~CaptureEventTapDelegate() = default;
    virtual void eventTapDidObserveMouseMoved(QPointF location) = 0;
    virtual void eventTapDidReceiveButton(CaptureButtonEvent button, QPointF location) = 0;
    virtual void eventTapDidReceiveKey(CaptureKeyEvent key) = 0;
    // A session key let go; only the keys that are held (Space) need it.
    virtual void eventTapDidReleaseKey(CaptureKeyEvent) {}
    virtual void eventTapDidReceiveScroll(double deltaY, bool hasPreciseScrollingDeltas,
                                          bool isCommandDown) = 0;
};

// Takes the pointer and the session keys from every application while a live selection runs and
// hands them to the delegate. When the pointer cannot be taken, start() fails and the owner reads
// the input of its own windows (right-click cancel keeps working there); keys another
// application holds are logged and left to it.
class CaptureEventTapController : public QObject {
    Q_OBJECT
public:
    CaptureEventTapController(CaptureInputGrab& grab, std::function<QPoint()> primaryOrigin,
                              QObject* parent = nullptr);
    ~CaptureEventTapController() override;

    void setDelegate(CaptureEventTapDelegate* delegate) { m_delegate = delegate; }
    bool isAvailable() { return m_grab.isAvailable(); }
    bool isRunning() const { return m_isRunning; }
    bool start();
    void stop();
    // X11 needs no permission for input grabs: available is granted.
    bool ensureAccessibilityPermission() { return isAvailable(); }

    static const std::vector<std::uint32_t>& sessionKeyCodes();

private:
    void handle(const CaptureInputEvent& event);

    CaptureInputGrab& m_grab;
    std::function<QPoint()> m_primaryOrigin;
    CaptureEventTapDelegate* m_delegate = nullptr;
    bool m_isRunning = false;
    QMetaObject::Connection m_events, m_lost;
};
