/*
 * Turns shortcuts into passive X key grabs on the root window and reports presses of them as
 * hotkeyPressed with the caller's id. A registration passes through grabFor, which finds the
 * physical keys, and grabAll, which asks the server for one grab per combination of lock
 * modifiers. The registrations map keeps the result without lock bits, and readEvents strips those
 * bits from incoming presses before comparing. The lock masks must therefore be read before the
 * first grab, and again with a full regrab whenever the keymap changes.
 */
#include "XcbGlobalHotkeys.h"

#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbReply.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a field `explicit`.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

namespace {

constexpr xcb_keysym_t XK_Num_Lock = 0xff7f;
constexpr xcb_keysym_t XK_Scroll_Lock = 0xff14;

// An X combination without lock bits. Equality on both fields decides whether two shortcuts
// collide and whether a press belongs to a registration, so lock bits must stay out of it.
struct Grab {
    std::uint8_t keycode = 0;
    std::uint16_t modifiers = 0;
    bool operator<(const Grab& o) const {
        return keycode != o.keycode ? keycode < o.keycode : modifiers < o.modifiers;
    }
    bool operator==(const Grab&) const = default;
};

} // namespace

struct XcbGlobalHotkeys::Private {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    // Zero when no modifier holds the key; lockVariants then leaves that lock out.
    std::uint16_t numLockMask = 0;
    std::uint16_t scrollLockMask = 0;
    // XKB events all arrive under this one event type, and their xkbType field tells them apart.
    std::uint8_t xkbFirstEvent = 0; // 0: no XKB events selected
    ModifierDomain domain = ModifierDomain::systemWide;
    std::map<std::uint32_t, Grab> registrations;
    // Keycodes seen down and not yet released; a press of a key already in here is auto-repeat.
    std::set<std::uint8_t> pressedKeys;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Private() {
        // The notifier watches the connection's descriptor, so it has to go before the disconnect
        // closes that descriptor.
        notifier.reset();
        if (connection)
            xcb_disconnect(connection);
    }

    // The lock modifiers of this keymap: Num Lock and Scroll Lock live on whichever ModN holds them.
    void readLockMasks() {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        // Looks for the keycodes of a keysym in the modifier map, which has eight rows of
        // keycodes_per_modifier entries. The row number is the bit number: a Num Lock key found in
        // row 4 gives 1 << 4 = 0x10. A keysym on no key, or on a key that is no modifier, gives 0.
        auto maskOf = [&](xcb_keysym_t sym) -> std::uint16_t {
            const XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, sym));
            if (!codes)
                return 0;
            std::uint16_t mask = 0;
            if (const auto reply = xcbReply(xcb_get_modifier_mapping_reply, connection,
                                            xcb_get_modifier_mapping(connection))) {
                const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply.get());
                const int perModifier = reply->keycodes_per_modifier;
                for (int m = 0; m < 8; ++m)
                    for (int k = 0; k < perModifier; ++k)
                        for (const xcb_keycode_t* c = codes.get(); *c; ++c)
                            if (map[m * perModifier + k] == *c)
                                mask |= std::uint16_t(1u << m);
            }
            return mask;
        };
        numLockMask = maskOf(XK_Num_Lock);
        scrollLockMask = maskOf(XK_Scroll_Lock);
        xcb_key_symbols_free(symbols);
    }

    // Num Lock or Scroll Lock may sit on another modifier now: the grabs made with the old lock
    // variants would miss presses with the new ones. Give them back and grab again.
    void regrabAfterMappingChange() {
        // Taken before readLockMasks overwrites the masks, because the old grabs can only be
        // released with the modifiers they were made with.
        const auto oldVariants = lockVariants();
        for (const auto& [id, grab] : registrations)
            ungrab(grab, oldVariants);
        readLockMasks();
        for (const auto& [id, grab] : registrations)
            grabAll(grab);
        xcb_flush(connection);
    }

    std::uint16_t lockMask() const { return XCB_MOD_MASK_LOCK | numLockMask | scrollLockMask; }

    // Lists the combinations of lock bits by doubling: each present lock adds a copy of the list
    // with its bit set. With Num Lock on 0x10 and no Scroll Lock this gives 0, 0x02, 0x10 and
    // 0x12; a Scroll Lock on another bit makes it eight.
    std::vector<std::uint16_t> lockVariants() const {
        std::vector<std::uint16_t> locks{0, XCB_MOD_MASK_LOCK};
        for (std::uint16_t extra : {numLockMask, scrollLockMask}) {
            if (!extra)
                continue;
            // The size is fixed before the loop, since push_back grows the list being walked.
            const size_t n = locks.size();
            for (size_t i = 0; i < n; ++i)
                locks.push_back(locks[i] | extra);
        }
        return locks;
    }

    // Only queues the requests. Callers follow with a flush, or with sync when the keys must be
    // free on return.
    void ungrab(const Grab& grab, const std::vector<std::uint16_t>& variants) {
        for (std::uint16_t lock : variants)
            xcb_ungrab_key(connection, grab.keycode, root, grab.modifiers | lock);
    }

    // A round trip, so that keys given back are free for other clients when this returns.
    void sync() { (void)xcbReply(xcb_get_input_focus_reply, connection, xcb_get_input_focus(connection)); }

    // Grabs every lock variant; on a refusal undoes the variants made and returns the first error
    // code. The requests go out together and are checked after, so a grab costs one round trip,
    // not one per variant.
    int grabAll(const Grab& grab) {
        const auto variants = lockVariants();
        std::vector<xcb_void_cookie_t> cookies;
        cookies.reserve(variants.size());
        for (std::uint16_t lock : variants)
            cookies.push_back(xcb_grab_key_checked(connection, 1, root, grab.modifiers | lock, grab.keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        int code = 0;
        std::vector<std::uint16_t> made;
        // Goes through all the cookies even after a refusal, so that `made` names every variant
        // that has to be given back.
        for (size_t i = 0; i < cookies.size(); ++i) {
            if (const XcbError error = xcbCheck(connection, cookies[i])) {
                if (code == 0)
                    code = error->error_code;
            } else {
                made.push_back(variants[i]);
            }
        }
        if (code != 0) {
            ungrab(grab, made);
            sync();
            return code;
        }
        xcb_flush(connection);
        return 0;
    }

    // Nothing when the key has no X keycode or one beyond the 8 bits of the core protocol. Zero
    // must not reach the grab request, where it means any key.
    std::optional<Grab> grabFor(const ShortcutConfig& shortcut) const {
        const PhysicalKeys keys = physicalKeys(shortcut, domain);
        if (keys.xKeycode == 0 || keys.xKeycode > 255)
            return std::nullopt;
        return Grab{std::uint8_t(keys.xKeycode), keys.xModifiers};
    }
};

XcbGlobalHotkeys::XcbGlobalHotkeys(std::unique_ptr<Private> dd, QObject* parent)
    : GlobalHotkeys(parent), d(std::move(dd)) {}

// Releases the grabs while the connection is still open; the destructor of Private closes it
// afterwards.
XcbGlobalHotkeys::~XcbGlobalHotkeys() {
    for (const auto& [id, grab] : d->registrations)
        d->ungrab(grab, d->lockVariants());
    if (d->connection)
        xcb_flush(d->connection);
}

std::unique_ptr<XcbGlobalHotkeys> XcbGlobalHotkeys::connect(QObject* parent, ModifierDomain domain) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    // From here on an early return destroys Private, which also closes the connection.
    auto d = std::make_unique<Private>();
    d->domain = domain;
    int screenNumber = 0;
    d->connection = xcb_connect(display, &screenNumber);
    if (!d->connection || xcb_connection_has_error(d->connection))
        return nullptr;
    const xcb_screen_t* screen = XcbConnection::screenOf(d->connection, screenNumber);
    if (!screen)
        return nullptr;
    d->root = screen->root;
    d->readLockMasks();

    // Held keys then send one press and one release, so a held hot key fires once.
    const auto use =
        xcbReply(xcb_xkb_use_extension_reply, d->connection, xcb_xkb_use_extension(d->connection, 1, 0));
    if (use && use->supported)
        xcbReply(xcb_xkb_per_client_flags_reply, d->connection,
                 xcb_xkb_per_client_flags(d->connection, XCB_XKB_ID_USE_CORE_KBD,
                                          XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                          XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0));
    // A client that uses XKB hears of modifier map changes only when it asks for them; the core
    // mapping notification is then sent too.
    if (use && use->supported) {
        const std::uint16_t parts = XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_KEY_SYMS;
        xcb_xkb_select_events(d->connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_MAP_NOTIFY, 0,
                              XCB_XKB_EVENT_TYPE_MAP_NOTIFY, parts, parts, nullptr);
        if (const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(d->connection, &xcb_xkb_id))
            d->xkbFirstEvent = xkb->first_event;
    }

    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<XcbGlobalHotkeys> hotkeys(new XcbGlobalHotkeys(std::move(d), parent));
    hotkeys->d->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(hotkeys->d->connection),
                                                             QSocketNotifier::Read);
    QObject::connect(hotkeys->d->notifier.get(), &QSocketNotifier::activated, hotkeys.get(),
                     [raw = hotkeys.get()] { raw->readEvents(); });
    return hotkeys;
}

// The old grab of this id is given up first, so a failure leaves the id without a hot key rather
// than with its previous one. An id can thus be registered again with the same shortcut without
// meeting itself in the duplicate check.
std::expected<void, int> XcbGlobalHotkeys::registerHotkey(std::uint32_t id, const ShortcutConfig& shortcut) {
    unregisterHotkey(id);
    const std::optional<Grab> grab = d->grabFor(shortcut);
    if (!grab)
        return std::unexpected(statusNoSuchKey);
    // X lets one client grab a combination twice; the earlier registration keeps it.
    for (const auto& [other, held] : d->registrations)
        if (held == *grab)
            return std::unexpected(statusAlreadyRegistered);
    // An X error code is handed on unchanged, for example 10 (BadAccess) when another client holds
    // the combination.
    if (const int error = d->grabAll(*grab))
        return std::unexpected(error);
    // Recorded only after every variant was granted, so a refused id does not enter the map.
    d->registrations[id] = *grab;
    return {};
}

// An unknown id is ignored, which lets registerHotkey call this unconditionally. The lock variants
// must be the ones the grab was made with; regrabAfterMappingChange keeps the two in step.
void XcbGlobalHotkeys::unregisterHotkey(std::uint32_t id) {
    auto it = d->registrations.find(id);
    if (it == d->registrations.end())
        return;
    d->ungrab(it->second, d->lockVariants());
    d->sync();
    d->registrations.erase(it);
}

// Finds out by trying: it grabs the combination and gives it back at once. Only BadAccess counts
// as held; another error, or a key that cannot be grabbed, answers false.
bool XcbGlobalHotkeys::isHeldByAnotherClient(const ShortcutConfig& shortcut) {
    const std::optional<Grab> grab = d->grabFor(shortcut);
    if (!grab)
        return false;
    // Our own combinations must be ruled out first. The server would grant them a second time, and
    // the ungrab below would then release the registered hot key.
    for (const auto& [id, held] : d->registrations)
        if (held == *grab)
            return false;
    if (const int error = d->grabAll(*grab))
        return error == XCB_ACCESS;
    d->ungrab(*grab, d->lockVariants());
    d->sync();
    return false;
}

// Empties the queue first and acts afterwards: presses are collected as ids, a keymap change as a
// flag. The signals go out last, so a slot that registers or unregisters hot keys does not change
// the map while it is being walked.
void XcbGlobalHotkeys::readEvents() {
    std::vector<std::uint32_t> pressed;
    bool mappingChanged = false; // one change arrives as an XKB and a core notification
    while (const XcbEvent event{xcb_poll_for_event(d->connection)}) {
        // The top bit marks events that a client sent with SendEvent; the type is in the other
        // seven.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            auto* key = reinterpret_cast<xcb_key_press_event_t*>(event.get());
            // With detectable auto-repeat a held key sends no releases in between, so its keycode
            // stays in the set and the insert fails for the repeats.
            const bool repeat = !d->pressedKeys.insert(key->detail).second;
            // With Num Lock on 0x10, Control plus the key arrives as state 0x14 and becomes 0x04,
            // the form kept in registrations.
            const Grab seen{key->detail, std::uint16_t(key->state & ~d->lockMask())};
            if (!repeat)
                for (const auto& [id, grab] : d->registrations)
                    if (grab == seen)
                        pressed.push_back(id);
        } else if (type == XCB_KEY_RELEASE) {
            d->pressedKeys.erase(reinterpret_cast<xcb_key_release_event_t*>(event.get())->detail);
        } else if (type == XCB_MAPPING_NOTIFY ||
                   (d->xkbFirstEvent && type == d->xkbFirstEvent &&
                    reinterpret_cast<const xcb_xkb_map_notify_event_t*>(event.get())->xkbType ==
                        XCB_XKB_MAP_NOTIFY)) {
            mappingChanged = true;
        }
    }
    // Once per batch, however many notifications came.
    if (mappingChanged)
        d->regrabAfterMappingChange();
    for (std::uint32_t id : pressed)
        Q_EMIT hotkeyPressed(id);
}
