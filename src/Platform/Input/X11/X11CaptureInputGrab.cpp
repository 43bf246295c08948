/*
 * Holds the X pointer and a set of keys over its own xcb connection and turns the events arriving
 * there into eventReceived signals. A session connects, grabs the pointer, then the keys, and
 * watches the connection's socket; readEvents drains the queue when that socket becomes readable.
 * Button state kept between events tells drags from plain motion. Stopping releases the grabs but
 * keeps the connection for the next session.
 */
#include "X11CaptureInputGrab.h"

#include "Platform/Keyboard/KeyCodeTable.h"
#include "Platform/X11/XcbReply.h"

#include <QSocketNotifier>
#include <xcb/xcb.h>

namespace {

// X matches a key grab against the exact modifier state, so each key needs four grabs: no lock,
// Caps Lock, Mod2 (usually Num Lock) and both.
constexpr std::uint16_t lockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                       XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

struct X11CaptureInputGrab::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<std::uint32_t> grabbedXKeycodes;
    bool running = false;
    bool leftDown = false, rightDown = false;

    bool connect() {
        if (c && !xcb_connection_has_error(c))
            return true;
        if (c)
            xcb_disconnect(c);
        c = xcb_connect(nullptr, nullptr);
        // xcb_connect reports failure through an error state, not a null pointer, and even a
        // failed connection must be disconnected to free it.
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return false;
        }
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        return true;
    }

    bool grabPointer() {
        // With owner_events 0, events are reported relative to the root even over this
        // application's own windows. The async modes keep pointer and keyboard from freezing until
        // events are allowed through.
        const auto cookie = xcb_grab_pointer(
            c, 0, root,
            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME);
        const auto reply = xcbReply(xcb_grab_pointer_reply, c, cookie);
        // A reply alone is not success: the server also answers when another client already holds
        // the pointer.
        return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    }

    // Every lock variant, so Caps Lock and Num Lock do not let a key slip past.
    bool grabKey(std::uint32_t xKeycode) {
        bool ok = true;
        for (std::uint16_t mask : lockMasks) {
            if (xcbCheck(c, xcb_grab_key_checked(c, 0, root, mask, xcb_keycode_t(xKeycode),
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)))
                ok = false;
        }
        // A key is held in all four variants or in none. If just the Caps Lock variant is refused,
        // the other three are given back; ungrabbing a combination that is not held does nothing.
        if (!ok)
            for (std::uint16_t mask : lockMasks)
                xcb_ungrab_key(c, xcb_keycode_t(xKeycode), root, mask);
        return ok;
    }
};

X11CaptureInputGrab::X11CaptureInputGrab(QObject* parent)
    : CaptureInputGrab(parent), d(std::make_unique<Impl>()) {}

X11CaptureInputGrab::~X11CaptureInputGrab() {
    stop();
    // The notifier goes before the disconnect, which closes the descriptor it watches.
    d->notifier.reset();
    if (d->c)
        xcb_disconnect(d->c);
}

bool X11CaptureInputGrab::isAvailable() {
    return d->connect();
}

CaptureInputGrab::StartResult X11CaptureInputGrab::start(const std::vector<std::uint32_t>& keyCodes,
                                                         std::vector<std::uint32_t>& refusedKeys) {
    refusedKeys.clear();
    if (!d->connect())
        return StartResult::noDisplay;
    // The pointer comes first, so a refusal returns before this call has grabbed any key.
    if (!d->grabPointer())
        return StartResult::pointerRefused;
    d->grabbedXKeycodes.clear();
    for (std::uint32_t keyCode : keyCodes) {
        const KeyCodeEntry* entry = KeyCodeTable::entry(keyCode);
        if (!entry || entry->xKeycode == 0 || !d->grabKey(entry->xKeycode)) {
            refusedKeys.push_back(keyCode);
            continue;
        }
        d->grabbedXKeycodes.push_back(entry->xKeycode);
    }
    // The ungrabs that follow a refused key have no reply to wait for and could otherwise linger
    // in xcb's output buffer.
    xcb_flush(d->c);
    if (!d->notifier) {
        d->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(d->c), QSocketNotifier::Read);
        QObject::connect(d->notifier.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    }
    d->running = true;
    return StartResult::running;
}

bool X11CaptureInputGrab::regrab() {
    // Outside a session this returns false, so a late call after stop cannot take the pointer
    // again.
    return d->running && d->connect() && d->grabPointer();
}

void X11CaptureInputGrab::stop() {
    if (!d->running || !d->c)
        return;
    xcb_ungrab_pointer(d->c, XCB_CURRENT_TIME);
    for (std::uint32_t xKeycode : d->grabbedXKeycodes)
        for (std::uint16_t mask : lockMasks)
            xcb_ungrab_key(d->c, xcb_keycode_t(xKeycode), d->root, mask);
    d->grabbedXKeycodes.clear();
    // A round trip: the server has let go before this returns, so the next session finds it free.
    xcbReply(xcb_get_input_focus_reply, d->c, xcb_get_input_focus(d->c));
    d->running = false;
    d->leftDown = d->rightDown = false;
}

void X11CaptureInputGrab::readEvents() {
    using T = CaptureInputEvent::Type;
    // Drains everything: xcb may have read several events from the socket at once, and the
    // notifier would not fire again for those already in memory.
    while (const XcbEvent held{xcb_poll_for_event(d->c)}) {
        xcb_generic_event_t* event = held.get();
        // The top bit marks events sent by another client; without it 0x84 and 0x04 are both a
        // button press.
        const std::uint8_t kind = event->response_type & 0x7f;
        CaptureInputEvent out;
        // Events still queued after stop are consumed but not passed on.
        bool deliver = d->running;
        switch (kind) {
        case XCB_MOTION_NOTIFY: {
            const auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
            out.rootLocation = QPointF(e->root_x, e->root_y);
            // With both buttons down, the left one decides the type.
            out.type = d->leftDown    ? T::leftMouseDragged
                       : d->rightDown ? T::rightMouseDragged
                                      : T::mouseMoved;
            break;
        }
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE: {
            const auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
            const bool press = kind == XCB_BUTTON_PRESS;
            out.rootLocation = QPointF(e->root_x, e->root_y);
            out.isCommandDown = e->state & XCB_MOD_MASK_4;
            if (e->detail == 1) {
                d->leftDown = press;
                out.type = press ? T::leftMouseDown : T::leftMouseUp;
            } else if (e->detail == 3) {
                d->rightDown = press;
                out.type = press ? T::rightMouseDown : T::rightMouseUp;
            } else if ((e->detail == 4 || e->detail == 5) && press) {
                out.type = T::scrollWheel; // one wheel step is one line
                // X sends a press and a release for each wheel step; counting the press alone
                // keeps one step from scrolling twice.
                out.scrollDeltaY = e->detail == 4 ? 1 : -1;
            } else {
                deliver = false;
            }
            break;
        }
        case XCB_KEY_PRESS:
        case XCB_KEY_RELEASE: {
            // A grabbed key's release comes to the grab too: Space held moves the selection.
            const auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
            const KeyCodeEntry* entry = KeyCodeTable::entryForXKeycode(e->detail);
            out.type = kind == XCB_KEY_PRESS ? T::keyDown : T::keyUp;
            // A key missing from the table is still delivered, under the code 0xFFFF.
            out.keyCode = entry ? entry->keyCode : 0xFFFF;
            out.rootLocation = QPointF(e->root_x, e->root_y);
            break;
        }
        default:
            deliver = false;
            break;
        }
        if (deliver)
            Q_EMIT eventReceived(out);
    }
    // Polling returns null both for an empty queue and for a broken connection, so the two are
    // told apart here.
    if (xcb_connection_has_error(d->c) && d->running)
        Q_EMIT grabLost();
}
