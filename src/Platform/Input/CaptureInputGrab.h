#pragma once

#include <QObject>
#include <QPointF>
#include <cstdint>
#include <vector>

// One pointer, button, scroll or key event taken while a capture session holds the input.
struct CaptureInputEvent {
    enum class Type {
        mouseMoved,
        leftMouseDown,
        leftMouseUp,
        leftMouseDragged,
        rightMouseDown,
        rightMouseUp,
        rightMouseDragged,
        keyDown,
        keyUp,
        scrollWheel
    };
    Type type = Type::mouseMoved;
    QPointF rootLocation;      // X root coordinates
    std::uint32_t keyCode = 0; // stored key code (keyDown, keyUp)
    double scrollDeltaY = 0;   // lines, up positive (scrollWheel)
    bool hasPreciseScrollingDeltas = false;
    bool isCommandDown = false; // Super, the command key of system-wide shortcuts
};

// Takes the pointer and a set of keys from every application while a capture session runs (an
// X pointer grab and key grabs on the root window) and hands their events over on the main thread.
class CaptureInputGrab : public QObject {
    Q_OBJECT
public:
    enum class StartResult { running, noDisplay, pointerRefused };

    using QObject::QObject;
    ~CaptureInputGrab() override = default;

    virtual bool isAvailable() = 0;
    // Grabs the pointer and the keys (stored key codes). Keys another application holds are left
    // out and reported in `refusedKeys`; the pointer grab must succeed.
    virtual StartResult start(const std::vector<std::uint32_t>& keyCodes,
                              std::vector<std::uint32_t>& refusedKeys) = 0;
    virtual void stop() = 0;
    // The grab was taken away (another client grabbed, the display went): grab again.
    virtual bool regrab() = 0;

    // The grab the application installed; until then one that is never available.
    static CaptureInputGrab& shared();
    static void setShared(CaptureInputGrab* grab);

Q_SIGNALS:
    void eventReceived(const CaptureInputEvent& event);
    void grabLost();
};
