#include "XInputKeyEventMonitor.h"

#include "Platform/Keyboard/KeyCodeTable.h"

#include "Platform/X11/XInputRawEvents.h"

#include <set>
#include <utility>
#include <vector>
#include <xcb/xinput.h>

namespace {

// The X modifier a modifier key holds down; each comes as a left and a right key.
std::uint16_t xModifierOfKey(std::uint32_t keyCode) {
    struct Pair {
        std::uint32_t left, right;
        std::uint16_t modifier;
    };
    static constexpr Pair pairs[] = {{55, 54, XModifier::super},
                                     {56, 60, XModifier::shift},
                                     {58, 61, XModifier::alt},
                                     {59, 62, XModifier::control}};
    for (const Pair& pair : pairs)
        if (keyCode == pair.left || keyCode == pair.right)
            return pair.modifier;
    return 0;
}

} // namespace

struct XInputKeyEventMonitor::Private {
    XInputRawEvents events;
    std::set<std::uint32_t> pressedKeys;
    std::vector<KeyEvent> presses;
    std::function<void(const KeyEvent&)> onKeyDown;

    void close() {
        events.close();
        pressedKeys.clear();
        presses.clear();
    }

    void take(const xcb_ge_generic_event_t& ge) {
        const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(&ge);
        if (ge.event_type == XCB_INPUT_RAW_KEY_PRESS) {
            const bool repeat = !pressedKeys.insert(raw->detail).second ||
                                (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT);
            presses.push_back(KeyEvent::fromX(raw->detail, heldModifiers(), KeyEvent::Type::keyDown, repeat,
                                              ModifierDomain::systemWide));
        } else if (ge.event_type == XCB_INPUT_RAW_KEY_RELEASE) {
            pressedKeys.erase(raw->detail);
        }
    }

    // Raw events carry no modifier state, and asking the server later races with the keys: the
    // modifiers are the modifier keys held at the moment of the press, in the order of the events.
    std::uint16_t heldModifiers() const {
        std::uint16_t mask = 0;
        for (std::uint32_t key : pressedKeys) {
            const KeyCodeEntry* entry = KeyCodeTable::entryForXKeycode(key);
            if (!entry || !entry->isModifierKey)
                continue;
            mask |= xModifierOfKey(entry->keyCode);
        }
        return mask;
    }
};

XInputKeyEventMonitor::XInputKeyEventMonitor(QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {}

XInputKeyEventMonitor::~XInputKeyEventMonitor() {
    d->close();
}

bool XInputKeyEventMonitor::start(std::function<void(const KeyEvent&)> onKeyDown) {
    d->onKeyDown = std::move(onKeyDown);
    if (d->events.isOpen())
        return true;
    return d->events.open(
        XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE,
        [this](const xcb_ge_generic_event_t& ge) { d->take(ge); }, [this] { readEvents(); });
}

void XInputKeyEventMonitor::stop() {
    d->close();
    d->onKeyDown = nullptr;
}

bool XInputKeyEventMonitor::isRunning() const {
    return d->events.isOpen();
}

void XInputKeyEventMonitor::readEvents() {
    const std::vector<KeyEvent> presses = std::exchange(d->presses, {});
    // The handler may stop the monitor; keep a copy of it for this batch.
    auto handler = d->onKeyDown;
    for (const KeyEvent& press : presses)
        if (handler)
            handler(press);
}
