#pragma once

#include "Platform/Keyboard/KeyEvent.h"

#include <QPointF>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

// A pointer button of the desktop: 1–3 are left, middle and right, 4–7 the wheel (up, down,
// left, right), higher numbers the extra buttons.
struct DesktopButtonEvent {
    int button = 0;
    bool pressed = false;
    QPointF rootLocation; // X root coordinates
    int sourceDevice = 0; // the input device that produced it, 0 when unknown
};

// What one client of the observer wants to hear. Unset handlers are skipped, so a client names
// only the ones it needs.
struct DesktopInputHandlers {
    std::function<void(const DesktopButtonEvent&)> onButton{};
    std::function<void(const QPointF& rootLocation)> onMotion{};
    // Key presses in the system-wide domain, auto-repeats flagged; modifier keys come as
    // flagsChanged. Key data is handed over and never logged.
    std::function<void(const KeyEvent&)> onKeyDown{};
    // The held modifiers (event flags, system-wide domain) whenever they change.
    std::function<void(std::uint64_t modifierFlags)> onModifiersChanged{};
};

// Observes the desktop's pointer and keys without taking them: every event still reaches the
// window it was meant for, so nothing can be swallowed here. Handlers run on the thread that owns
// the observer. The desktop is observed only while at least one client is subscribed.
class DesktopInputObserver {
public:
    using Subscription = int;

    virtual ~DesktopInputObserver() = default;

    // 0 when the desktop cannot be observed (no display, no XInput 2).
    Subscription subscribe(DesktopInputHandlers handlers);
    // Safe from inside a handler; an unknown or 0 subscription is ignored.
    void unsubscribe(Subscription subscription);

    bool isObserving() const { return m_observing; }
    std::uint64_t modifierFlags() const;

protected:
    // The backend's connection to the desktop, opened with the first client and closed with the last.
    virtual bool openConnection() = 0;
    virtual void closeConnection() = 0;

    // What the backend reads, in the server's order.
    void deliverButton(int button, bool pressed, const QPointF& rootLocation, int sourceDevice = 0);
    void deliverMotion(const QPointF& rootLocation);
    void deliverKey(std::uint32_t xKeycode, bool pressed, bool flaggedRepeat = false);
    void deliverModifierState(std::uint16_t xModifiers);

    // Forgets held keys and modifiers when the connection closes: they are unknown from then on.
    void resetState();

private:
    template <class Member, class... Args> void notify(Member member, const Args&... args);

    std::map<Subscription, DesktopInputHandlers> m_clients;
    Subscription m_next = 1;
    bool m_observing = false;
    std::set<std::uint32_t> m_heldKeys;
    std::uint16_t m_xModifiers = 0;
};
