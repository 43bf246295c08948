#include "XInputKeyEventMonitor.h"

#include "Platform/Keyboard/KeyCodeTable.h"

#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbReply.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <set>
#include <xcb/xcb.h>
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
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::uint8_t xinputOpcode = 0;
    std::set<std::uint32_t> pressedKeys;
    std::function<void(const KeyEvent&)> onKeyDown;
    std::unique_ptr<QSocketNotifier> notifier;

    void close() {
        notifier.reset();
        if (connection)
            xcb_disconnect(connection);
        connection = nullptr;
        pressedKeys.clear();
    }

    bool open() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return false;
        int screenNumber = 0;
        connection = xcb_connect(display, &screenNumber);
        if (!connection || xcb_connection_has_error(connection)) {
            close();
            return false;
        }
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_input_id);
        if (!ext || !ext->present) {
            close();
            return false;
        }
        xinputOpcode = ext->major_opcode;
        const auto version = xcbReply(xcb_input_xi_query_version_reply, connection,
                                      xcb_input_xi_query_version(connection, 2, 0));
        const xcb_screen_t* screen = XcbConnection::screenOf(connection, screenNumber);
        if (!version || version->major_version < 2 || !screen) {
            close();
            return false;
        }
        root = screen->root;

        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                    XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        auto cookie = xcb_input_xi_select_events_checked(connection, root, 1, &selection.head);
        if (xcbCheck(connection, cookie)) {
            close();
            return false;
        }
        return true;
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
    if (d->connection)
        return true;
    if (!d->open())
        return false;
    d->notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(d->connection), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    xcb_flush(d->connection);
    return true;
}

void XInputKeyEventMonitor::stop() {
    d->close();
    d->onKeyDown = nullptr;
}

bool XInputKeyEventMonitor::isRunning() const {
    return d->connection != nullptr;
}

void XInputKeyEventMonitor::readEvents() {
    std::vector<KeyEvent> presses;
    while (d->connection) {
        const XcbEvent event(xcb_poll_for_event(d->connection));
        if (!event)
            break;
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event.get());
            if (ge->extension == d->xinputOpcode) {
                auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event.get());
                if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS) {
                    const bool repeat = !d->pressedKeys.insert(raw->detail).second ||
                                        (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT);
                    presses.push_back(KeyEvent::fromX(raw->detail, d->heldModifiers(),
                                                      KeyEvent::Type::keyDown, repeat,
                                                      ModifierDomain::systemWide));
                } else if (ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                    d->pressedKeys.erase(raw->detail);
                }
            }
        }
    }
    // The handler may stop the monitor; keep a copy of it for this batch.
    auto handler = d->onKeyDown;
    for (const KeyEvent& press : presses)
        if (handler)
            handler(press);
}
