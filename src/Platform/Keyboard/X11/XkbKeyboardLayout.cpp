/*
 * Answers which text a key types on a keyboard layout, using an xkbcommon keymap and state. The
 * keymap comes either from the X server, over a connection of its own, or from layout names, in
 * which case there is no connection and nothing changes later. For the server case, incoming
 * events only set a stale flag, and keyText reloads keymap and state before it looks up a key. The
 * lookup tries the key's active layout first and then its other layouts.
 */
#include "XkbKeyboardLayout.h"

#include "Platform/X11/XcbReply.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <xcb/xcb.h>
// xkb.h names a field `explicit`.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// These deleters drop one reference each; xkbcommon frees an object when its last reference is
// gone.
struct ContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateDeleter {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};

// Dead keys type nothing on their own; a shortcut text shows their spacing form.
std::optional<char32_t> spacingFormOfDeadKey(xkb_keysym_t sym) {
    switch (sym) {
    case XKB_KEY_dead_grave:
        return U'`';
    case XKB_KEY_dead_acute:
        return U'\u00B4';
    case XKB_KEY_dead_circumflex:
        return U'^';
    case XKB_KEY_dead_tilde:
        return U'~';
    case XKB_KEY_dead_diaeresis:
        return U'\u00A8';
    case XKB_KEY_dead_cedilla:
        return U'\u00B8';
    case XKB_KEY_dead_abovering:
        return U'\u02DA';
    default:
        return std::nullopt;
    }
}

// The text of a keysym, with dead keys replaced by their spacing form first, because the UTF-8
// conversion has no text for them.
std::optional<QString> textOfKeysym(xkb_keysym_t sym) {
    if (auto dead = spacingFormOfDeadKey(sym)) {
        char32_t c = *dead;
        return QString::fromUcs4(&c, 1);
    }
    char buffer[16] = {};
    const int n = xkb_keysym_to_utf8(sym, buffer, sizeof buffer);
    // The count includes the terminating zero: "a" gives 2 and "é" gives 3. Zero means the keysym
    // has no text, and a negative value that the buffer is too small.
    if (n <= 1)
        return std::nullopt;
    return QString::fromUtf8(buffer, n - 1);
}

// An empty text counts as not ASCII, so it is not taken as a usable key name.
bool isAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return !text.isEmpty();
}

} // namespace

struct XkbKeyboardLayout::Private {
    std::unique_ptr<xkb_context, ContextDeleter> context;
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap;
    std::unique_ptr<xkb_state, StateDeleter> state;
    // Null for a layout made from names; keyText then skips events and reloading.
    xcb_connection_t* connection = nullptr;
    std::int32_t deviceId = -1;
    // Set by drainEvents, cleared only by a successful reload.
    bool stale = false;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Private() {
        // The notifier goes before the connection whose descriptor it watches. The context is
        // released after this body, as a member.
        notifier.reset();
        state.reset();
        keymap.reset();
        if (connection)
            xcb_disconnect(connection);
    }

    // Builds the new keymap and state completely before replacing the old ones. On failure the old
    // pair stays in use and `stale` stays set, so the next keyText call tries again.
    bool reloadFromServer() {
        xkb_keymap* map =
            xkb_x11_keymap_new_from_device(context.get(), connection, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!map)
            return false;
        xkb_state* st = xkb_x11_state_new_from_device(map, connection, deviceId);
        if (!st) {
            xkb_keymap_unref(map);
            return false;
        }
        keymap.reset(map);
        state.reset(st);
        stale = false;
        return true;
    }
};

XkbKeyboardLayout::XkbKeyboardLayout(std::unique_ptr<Private> dd) : d(std::move(dd)) {}
XkbKeyboardLayout::~XkbKeyboardLayout() = default;

// Each step needs the one before: the XKB extension must be set up before the device id can be
// asked for, and the keymap is read from that device. An early return closes the connection
// through Private.
std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromX11Display() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return nullptr;
    auto d = std::make_unique<Private>();
    d->connection = xcb_connect(display, nullptr);
    if (!d->connection || xcb_connection_has_error(d->connection))
        return nullptr;
    if (!xkb_x11_setup_xkb_extension(d->connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                     XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                     nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    d->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    d->deviceId = xkb_x11_get_core_keyboard_device_id(d->connection);
    if (!d->context || d->deviceId < 0 || !d->reloadFromServer())
        return nullptr;

    // Keymap changes and layout switches mark the keymap stale; it is read again when next asked.
    const std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                 XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const std::uint16_t mapParts =
        XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
    xcb_xkb_select_events(d->connection, std::uint16_t(d->deviceId), events, 0, events, mapParts, mapParts,
                          nullptr);
    // No reply is awaited here, so without the flush the selection could stay in the output buffer
    // and no events would come.
    xcb_flush(d->connection);

    std::unique_ptr<XkbKeyboardLayout> layout(new XkbKeyboardLayout(std::move(d)));
    layout->d->notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(layout->d->connection),
                                                            QSocketNotifier::Read);
    // The notifier only drains the queue and marks the keymap stale; the costlier reload waits for
    // a query.
    QObject::connect(layout->d->notifier.get(), &QSocketNotifier::activated, layout.get(),
                     [raw = layout.get()] { raw->drainEvents(); });
    return layout;
}

// The fresh state has no modifiers and the first layout active, and it stays that way since no
// events are read.
std::unique_ptr<XkbKeyboardLayout> XkbKeyboardLayout::fromNames(const QString& layoutName,
                                                                const QString& variant) {
    auto d = std::make_unique<Private>();
    d->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!d->context)
        return nullptr;
    // The names struct only points into these byte arrays, so they must live until the keymap is
    // compiled.
    const QByteArray layoutBytes = layoutName.toUtf8();
    const QByteArray variantBytes = variant.toUtf8();
    xkb_rule_names names{};
    names.rules = "evdev";
    names.model = "pc105";
    names.layout = layoutBytes.constData();
    names.variant = variantBytes.isEmpty() ? nullptr : variantBytes.constData();
    xkb_keymap* map = xkb_keymap_new_from_names(d->context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!map)
        return nullptr;
    d->keymap.reset(map);
    d->state.reset(xkb_state_new(map));
    return std::unique_ptr<XkbKeyboardLayout>(new XkbKeyboardLayout(std::move(d)));
}

// Called by the notifier and by keyText. It does not look at the kind of event: a plain state
// change also leads to a reload, which brings in the newly active layout.
void XkbKeyboardLayout::drainEvents() {
    while (const XcbEvent event{xcb_poll_for_event(d->connection)})
        d->stale = true; // only XKB events are selected on this connection
}

std::optional<QString> XkbKeyboardLayout::keyText(std::uint32_t xKeycode) const {
    if (d->connection) {
        // Events may be waiting that the notifier has not delivered yet, so a query drains them
        // itself to see a layout switch that has just happened. The cast is needed because keyText
        // is const.
        const_cast<XkbKeyboardLayout*>(this)->drainEvents();
        if (d->stale)
            d->reloadFromServer();
    }
    xkb_keymap* map = d->keymap.get();
    // Keycodes outside the keymap's range have no key to look up, so they give nothing.
    if (!map || xKeycode < xkb_keymap_min_keycode(map) || xKeycode > xkb_keymap_max_keycode(map))
        return std::nullopt;

    // Level 0 is the key without Shift or other level modifiers. When a level holds several
    // keysyms, the first one counts.
    auto textIn = [&](xkb_layout_index_t group) -> std::optional<QString> {
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(map, xKeycode, group, 0, &syms);
        if (count < 1)
            return std::nullopt;
        return textOfKeysym(syms[0]);
    };
    // Asked per key, since a key may have fewer layouts than the keymap; xkbcommon then maps the
    // active layout into the key's own range. A key without layouts gives the invalid index.
    const xkb_layout_index_t active = xkb_state_key_get_layout(d->state.get(), xKeycode);
    if (active != XKB_LAYOUT_INVALID)
        if (auto text = textIn(active))
            return text;
    // Reached only when the active layout gives no text. Another layout's text is accepted only if
    // it is ASCII: of a second layout with "é" and a third with "e", the third is taken.
    const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(map, xKeycode);
    for (xkb_layout_index_t g = 0; g < groups; ++g) {
        if (g == active)
            continue;
        if (auto text = textIn(g); text && isAscii(*text))
            return text;
    }
    return std::nullopt;
}

QString XkbKeyboardLayout::activeLayoutName() const {
    xkb_keymap* map = d->keymap.get();
    if (!map)
        return {};
    // Returns the first layout in effect. The comparison with 0 also rules out the negative value
    // that reports an invalid index. A layout without a name gives an empty string.
    for (xkb_layout_index_t g = 0; g < xkb_keymap_num_layouts(map); ++g)
        if (xkb_state_layout_index_is_active(d->state.get(), g, XKB_STATE_LAYOUT_EFFECTIVE) > 0)
            return QString::fromUtf8(xkb_keymap_layout_get_name(map, g));
    return {};
}
