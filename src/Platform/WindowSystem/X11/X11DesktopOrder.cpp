// The X11 window-system functions on the person's desktop around a capture that unmaps our
// windows: the stacking, the active window and our windows' states read before, and put back once
// the manager has mapped ours again (mapped again, a window goes on top and may take the focus).
#include "Platform/WindowSystem/WindowSystem.h"

#include "Platform/X11/XcbProperties.h"
#include "Platform/X11/XcbReply.h"
#include "X11WindowSystemShared.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <memory>

namespace WindowSystem {

namespace {

using X11WindowSystemShared::atom;
using X11WindowSystemShared::connection;

xcb_window_t desktopRoot(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A request to the window manager as a pager sends it, which managers obey.
void askManager(xcb_connection_t* c, xcb_window_t window, const char* type,
                std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, type);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c, 0, desktopRoot(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// Returns once the manager has served what it was told before now (the maps of ours, and the focus
// it gives each it maps after it has mapped it): it answers a request for a new window's frame
// extents in turn. At once where it does not serve such requests.
void awaitManager(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const std::vector<uint32_t> supported =
        XcbProperties::values32(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (request == XCB_ATOM_NONE || std::ranges::count(supported, request) == 0)
        return;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    const auto answered = [&] {
        return !XcbProperties::values32(c, probe, extents, XCB_ATOM_CARDINAL, 4).empty();
    };
    X11WindowSystemShared::awaitWindows(
        {probe},
        [&, asked = false]() mutable {
            if (!std::exchange(asked, true)) {
                askManager(c, probe, "_NET_REQUEST_FRAME_EXTENTS", {});
                xcb_flush(c);
            }
            return answered();
        },
        uncoverBoundMs);
    xcb_destroy_window(c, probe);
}

bool demandsAttention(xcb_connection_t* c, xcb_window_t w) {
    const std::vector<xcb_atom_t> states = X11WindowSystemShared::netWmState(c, w, atom(c, "_NET_WM_STATE"));
    return std::ranges::count(states, atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION")) > 0;
}

// `again`: after the toolkit has served what it was told meanwhile; only what is out of place then
// is put right.
void putBack(const QList<QPointer<QWidget>>& windows, const DesktopOrder& before, bool again) {
    xcb_connection_t* c = connection(nullptr);
    if (!c)
        return;
    const xcb_window_t root = desktopRoot(c);
    std::vector<uint32_t> ours;
    for (const QPointer<QWidget>& w : windows)
        if (w && w->internalWinId())
            ours.push_back(uint32_t(w->internalWinId()));
    // A window is stacked by the manager once it has taken it in and mapped it (the toolkit may
    // count one exposed that the manager has yet to map again): it lists it then.
    std::vector<uint32_t> now;
    const xcb_atom_t list = atom(c, "_NET_CLIENT_LIST_STACKING");
    std::vector<xcb_window_t> watched(ours.begin(), ours.end());
    watched.push_back(root);
    X11WindowSystemShared::awaitWindows(
        watched,
        [&] {
            std::vector<xcb_get_window_attributes_cookie_t> asked;
            asked.reserve(ours.size());
            for (uint32_t w : ours)
                asked.push_back(xcb_get_window_attributes(c, w));
            now = XcbProperties::values32(c, root, list, XCB_ATOM_WINDOW, 4096);
            bool viewable = true;
            for (const auto& cookie : asked) {
                const auto reply = xcbReply(xcb_get_window_attributes_reply, c, cookie);
                viewable = viewable && reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
            }
            return viewable &&
                   std::ranges::all_of(ours, [&](uint32_t w) { return std::ranges::count(now, w) > 0; });
        },
        1000);
    awaitManager(c, root);
    now = XcbProperties::values32(c, root, list, XCB_ATOM_WINDOW, 4096);
    const auto managed = [&](uint32_t w) { return std::ranges::count(now, w) > 0; };
    const xcb_atom_t activeAtom = atom(c, "_NET_ACTIVE_WINDOW");
    const auto activeNow = [&] {
        const std::vector<uint32_t> active = XcbProperties::values32(c, root, activeAtom, XCB_ATOM_WINDOW, 1);
        return active.empty() ? 0U : active.front();
    };
    // Turned to another window since: the person's doing, left as it is.
    if (again && before.active && managed(before.active) && activeNow() != before.active)
        return;
    // The focus back with the window that had it, first, and told by the manager: it raises the
    // window it activates, and the focus that wandered among ours as they were mapped again lands
    // (a focus the manager takes in after the stacking would raise its window over it).
    if (before.active && managed(before.active) && activeNow() != before.active) {
        askManager(c, before.active, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
        xcb_flush(c);
        X11WindowSystemShared::awaitWindows(
            {root}, [&] { return activeNow() == before.active; }, 1000);
    }
    // From the lowest of ours up, each window raised in its former order, ours and the person's:
    // the stacking above that place comes back as it was. Not ours alone, each just below the
    // window that was above it: openbox lowers such a window to the bottom of its layer instead.
    // Raising keeps each in its layer (kept above, a desktop window).
    std::vector<uint32_t> raised;
    for (uint32_t w : before.stacking)
        if ((!raised.empty() || std::ranges::count(ours, w)) && managed(w))
            raised.push_back(w);
    // As the manager lists them now: above those that were below the lowest of ours, in their
    // former order.
    const auto inOrder = [&] {
        now = XcbProperties::values32(c, root, list, XCB_ATOM_WINDOW, 4096);
        std::vector<uint32_t> known;
        for (uint32_t w : now)
            if (std::ranges::count(before.stacking, w))
                known.push_back(w);
        return known.size() >= raised.size() && std::equal(raised.rbegin(), raised.rend(), known.rbegin());
    };
    // A manager still serving what it did as it mapped them may stack one anew after a raise (the
    // focus it gave one of ours as it mapped it): the stacking it then lists is put right again.
    constexpr uint32_t above = 0;
    for (int round = 0; round < 2 && ((round == 0 && !again) || !inOrder()); ++round) {
        for (uint32_t w : raised)
            askManager(c, w, "_NET_RESTACK_WINDOW", {2, XCB_WINDOW_NONE, above});
        xcb_flush(c);
        X11WindowSystemShared::awaitWindows({root}, inOrder, 1000);
    }
    // A manager that held a mapped window back from the focus says it demands attention (mutter,
    // metacity): it did not before.
    constexpr uint32_t remove = 0;
    for (uint32_t w : ours)
        if (std::ranges::count(before.attention, w) == 0 && demandsAttention(c, w))
            askManager(c, w, "_NET_WM_STATE", {remove, atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION"), 0, 2});
    xcb_flush(c);
}

// How many captures began to take ours off the screen (read the desktop as it was).
int& capturesBegun() {
    static int begun = 0;
    return begun;
}

// Told once the toolkit has served every event the server sent us before the stacking was put back
// (a marker sent to one of ours comes after them) and its focus window is the one the manager
// says is active (none of ours: none). Till then, what the toolkit reports of the focus is the
// focus the manager gave ours as it mapped them again, or took away since: nobody's doing.
class FocusSettling : public QObject, public QAbstractNativeEventFilter {
public:
    FocusSettling(std::vector<uint32_t> shownBack, std::function<void()> settled)
        : m_marked(shownBack.front()), m_shownBack(std::move(shownBack)), m_settled(std::move(settled)) {
        xcb_connection_t* c = connection(nullptr);
        m_marker = atom(c, "_ZR_DESKTOP_PUT_BACK");
        qApp->installNativeEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, &FocusSettling::check);
        // Should the toolkit never agree (the manager gave the focus elsewhere meanwhile).
        QTimer::singleShot(uncoverBoundMs, this, &FocusSettling::finish);
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_marked;
        event.type = m_marker;
        xcb_send_event(c, 0, m_marked, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }
    ~FocusSettling() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* sent = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (sent->type != m_marker || sent->window != m_marked)
            return false;
        m_served = true;
        QMetaObject::invokeMethod(this, &FocusSettling::check, Qt::QueuedConnection);
        return true;
    }

private:
    void check() {
        xcb_connection_t* c = connection(nullptr);
        if (!m_served || !c)
            return;
        const std::vector<uint32_t> active =
            XcbProperties::values32(c, desktopRoot(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
        const uint32_t managers = active.empty() ? 0 : active.front();
        // One of those shown back the toolkit still counts focused, the manager not: its word of
        // the focus taken away is yet to come.
        const QWindow* focus = QGuiApplication::focusWindow();
        const uint32_t focused = focus && focus->handle() ? uint32_t(focus->winId()) : 0;
        if (focused == managers || !std::ranges::count(m_shownBack, focused))
            finish();
    }
    void finish() {
        if (std::exchange(m_done, true))
            return;
        deleteLater();
        m_settled();
    }

    xcb_window_t m_marked;
    std::vector<uint32_t> m_shownBack;
    xcb_atom_t m_marker = XCB_ATOM_NONE;
    std::function<void()> m_settled;
    bool m_served = false;
    bool m_done = false;
};

} // namespace

DesktopOrder readDesktopOrder(const QList<QWidget*>& ours) {
    DesktopOrder order;
    ++capturesBegun();
    xcb_connection_t* c = connection(nullptr);
    if (!c)
        return order;
    const xcb_window_t root = desktopRoot(c);
    order.stacking =
        XcbProperties::values32(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 4096);
    const std::vector<uint32_t> active =
        XcbProperties::values32(c, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    order.active = active.empty() ? 0 : active.front();
    for (QWidget* w : ours)
        if (w && w->internalWinId() && demandsAttention(c, xcb_window_t(w->internalWinId())))
            order.attention.push_back(uint32_t(w->internalWinId()));
    return order;
}

void restoreDesktopOrder(const QList<QWidget*>& shownBack, const DesktopOrder& before,
                         const std::function<void()>& settled) {
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : shownBack)
        if (w && w->windowHandle())
            windows.append(w);
    if (!connection(nullptr) || before.stacking.empty() || windows.isEmpty()) {
        if (settled)
            settled();
        return;
    }
    // Once the manager has mapped every one of them: before, it would stack them on top anew.
    auto left = std::make_shared<int>(int(windows.size()));
    // A window closed first is mapped never: the others are put back without it.
    auto done = std::make_shared<bool>(false);
    const auto putBackOnce = [windows, before, settled, done, capture = capturesBegun()] {
        if (std::exchange(*done, true))
            return;
        if (capture != capturesBegun()) {
            if (settled)
                settled();
            return;
        }
        QList<QPointer<QWidget>> live;
        for (const QPointer<QWidget>& w : windows)
            if (w && w->internalWinId())
                live.append(w);
        putBack(live, before, false);
        if (live.isEmpty()) {
            if (settled)
                settled();
            return;
        }
        // What ours did as the toolkit told them of the focus the manager gave them meanwhile (a
        // raise, a level of their own) is undone once they have done it.
        std::vector<uint32_t> ids;
        for (const QPointer<QWidget>& w : live)
            ids.push_back(uint32_t(w->internalWinId()));
        new FocusSettling(ids, [live, before, settled, capture = capturesBegun()] {
            QList<QPointer<QWidget>> open;
            for (const QPointer<QWidget>& w : live)
                if (w && w->internalWinId())
                    open.append(w);
            // Not once another capture has begun: it has the desktop of its own to put back.
            if (!open.isEmpty() && capture == capturesBegun())
                putBack(open, before, true);
            if (settled)
                settled();
        });
    };
    for (const QPointer<QWidget>& w : windows) {
        auto counted = std::make_shared<bool>(false);
        const auto count = [left, counted, putBackOnce] {
            if (!std::exchange(*counted, true) && --*left == 0)
                putBackOnce();
        };
        whenMapped(w->windowHandle(), count, w);
        QObject::connect(w, &QObject::destroyed, qApp, count);
    }
}

} // namespace WindowSystem
