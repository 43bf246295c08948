/*
 * Turns XInput raw events and XKB state changes into the base class's deliver calls. The two event
 * callbacks only append to a shared batch; the after-batch callback then takes that vector and
 * hands its entries on in arrival order, so modifier changes keep their place among keys and
 * buttons. Opening starts the event source first, then selects XKB state on the same connection
 * and delivers the starting modifiers. Closing drops the batch and the XKB event code along with
 * the connection.
 */
#include "XInputDesktopInputObserver.h"

#include "Platform/X11/XInputRawEvents.h"
#include "Platform/X11/XcbReply.h"

#include <optional>
#include <utility>
#include <vector>
#include <xcb/xinput.h>
// xkb.h names a field `explicit`.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

namespace {

// What detail holds depends on the kind: a button number, an X keycode or a modifier mask. Only
// buttons fill in sourceDevice, and a motion leaves all fields but the kind at their defaults.
struct RawEvent {
    enum class Kind { button, motion, key, modifiers } kind;
    std::uint32_t detail = 0;
    bool pressed = false;
    bool repeat = false;
    int sourceDevice = 0;
};

} // namespace

struct XInputDesktopInputObserver::Private {
    XInputRawEvents events;
    std::uint8_t xkbFirstEvent = 0;
    std::vector<RawEvent> batch;

    void take(const xcb_ge_generic_event_t& ge) {
        // Raw key and raw button events share one layout, so this view also serves to read detail
        // and flags of a key event.
        const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(&ge);
        switch (ge.event_type) {
        case XCB_INPUT_RAW_BUTTON_PRESS:
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            batch.push_back({RawEvent::Kind::button, raw->detail, ge.event_type == XCB_INPUT_RAW_BUTTON_PRESS,
                             false, int(raw->sourceid)});
            break;
        case XCB_INPUT_RAW_MOTION:
            // One report per batch: every motion in it would read the same position.
            if (batch.empty() || batch.back().kind != RawEvent::Kind::motion)
                batch.push_back({RawEvent::Kind::motion});
            break;
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE:
            batch.push_back({RawEvent::Kind::key, raw->detail, ge.event_type == XCB_INPUT_RAW_KEY_PRESS,
                             (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) != 0});
            break;
        default:
            break;
        }
    }

    void takeOther(const xcb_generic_event_t& event) {
        // A zero event code means that XKB state was not selected. The mask strips the top bit,
        // which X sets on events sent by another client.
        if (!xkbFirstEvent || (event.response_type & 0x7f) != xkbFirstEvent)
            return;
        // Every XKB event shares the extension's event code; the second byte tells its kind.
        const auto* xkb = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(&event);
        // mods is the effective mask, so a locked modifier counts as well as a held one.
        if (xkb->xkbType == XCB_XKB_STATE_NOTIFY)
            batch.push_back({RawEvent::Kind::modifiers, xkb->mods});
    }

    QPointF pointer() const {
        const auto reply = xcbReply(xcb_query_pointer_reply, events.connection(),
                                    xcb_query_pointer(events.connection(), events.root()));
        return reply ? QPointF(reply->root_x, reply->root_y) : QPointF();
    }

    // XKB state events reach us whatever window has the focus; the start state comes from a query.
    bool selectModifierState(std::uint16_t& mods) {
        xcb_connection_t* c = events.connection();
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xkb_id);
        if (!ext || !ext->present)
            return false;
        // XKB answers its other requests with an error until the client has negotiated through
        // UseExtension.
        const auto use = xcbReply(xcb_xkb_use_extension_reply, c, xcb_xkb_use_extension(c, 1, 0));
        if (!use || !use->supported)
            return false;
        xcbCheck(c, xcb_xkb_select_events_checked(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY,
                                                  0, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, nullptr));
        xkbFirstEvent = ext->first_event;
        // The state is asked for after the events are selected, so a change in between still
        // arrives as an event. Without a reply the start state is 0 and the method still succeeds.
        const auto state =
            xcbReply(xcb_xkb_get_state_reply, c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD));
        mods = state ? state->mods : 0;
        return true;
    }
};

XInputDesktopInputObserver::XInputDesktopInputObserver() : d(std::make_unique<Private>()) {}

XInputDesktopInputObserver::~XInputDesktopInputObserver() {
    d->events.close();
}

bool XInputDesktopInputObserver::openConnection() {
    const std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                               XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
                               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
    auto afterBatch = [this] {
        // The loop works on its own vector because a handler may lead to closeConnection, which
        // clears d->batch.
        std::vector<RawEvent> batch = std::exchange(d->batch, {});
        std::optional<QPointF> position;
        for (const RawEvent& event : batch) {
            // A handler may unsubscribe the last client, which closes the connection.
            if (!d->events.isOpen())
                return;
            // The query waits for the first event that needs a position and keeps the answer for
            // later ones, so the dereferences below find a value.
            if ((event.kind == RawEvent::Kind::button || event.kind == RawEvent::Kind::motion) && !position)
                position = d->pointer();
            switch (event.kind) {
            case RawEvent::Kind::button:
                deliverButton(int(event.detail), event.pressed, *position, event.sourceDevice);
                break;
            case RawEvent::Kind::motion:
                deliverMotion(*position);
                break;
            case RawEvent::Kind::key:
                deliverKey(event.detail, event.pressed, event.repeat);
                break;
            case RawEvent::Kind::modifiers:
                deliverModifierState(std::uint16_t(event.detail));
                break;
            }
        }
    };
    if (!d->events.open(
            mask, [this](const xcb_ge_generic_event_t& ge) { d->take(ge); }, std::move(afterBatch),
            [this](const xcb_generic_event_t& event) { d->takeOther(event); }, 2))
        return false;
    std::uint16_t mods = 0;
    // XKB is optional: without it the observer still opens and reports buttons, motion and keys,
    // only no modifier state.
    if (d->selectModifierState(mods))
        deliverModifierState(mods);
    xcb_flush(d->events.connection());
    return true;
}

void XInputDesktopInputObserver::closeConnection() {
    d->events.close();
    d->batch.clear();
    // Zero makes takeOther ignore events until XKB state has been selected again on a new
    // connection.
    d->xkbFirstEvent = 0;
}
