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
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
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

uint32_t activeWindow(xcb_connection_t* c, xcb_window_t root) {
    const std::vector<uint32_t> active =
        XcbProperties::values32(c, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    return active.empty() ? 0U : active.front();
}

// The managed windows that show on this workspace, bottom to top as the server stacks them: one
// minimised or on another workspace has no place a capture could change, and is asked nothing.
std::vector<uint32_t> shownStacking(xcb_connection_t* c, xcb_window_t root) {
    const std::vector<uint32_t> listed =
        XcbProperties::values32(c, root, atom(c, "_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 4096);
    const xcb_atom_t netState = atom(c, "_NET_WM_STATE");
    const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    constexpr uint32_t everyDesktop = 0xffffffff;
    const std::vector<uint32_t> current =
        XcbProperties::values32(c, root, atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t state, desktop;
    };
    std::vector<Asked> asked;
    asked.reserve(listed.size());
    for (uint32_t w : listed)
        asked.push_back({xcb_get_window_attributes(c, w),
                         xcb_get_property(c, 0, w, netState, XCB_ATOM_ATOM, 0, 1024),
                         xcb_get_property(c, 0, w, desktop, XCB_ATOM_CARDINAL, 0, 1)});
    std::vector<xcb_window_t> shown;
    for (size_t i = 0; i < listed.size(); ++i) {
        const auto attributes = xcbReply(xcb_get_window_attributes_reply, c, asked[i].attributes);
        const auto state = xcbReply(xcb_get_property_reply, c, asked[i].state);
        const auto on = xcbReply(xcb_get_property_reply, c, asked[i].desktop);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (state && state->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
            if (std::count(atoms, atoms + xcb_get_property_value_length(state.get()) / 4, hidden) > 0)
                continue;
        }
        if (on && on->format == 32 && xcb_get_property_value_length(on.get()) >= 4 && !current.empty()) {
            const uint32_t d = *static_cast<const uint32_t*>(xcb_get_property_value(on.get()));
            if (d != everyDesktop && d != current.front())
                continue;
        }
        shown.push_back(listed[i]);
    }
    const std::vector<xcb_window_t> stacked = XcbProperties::serverStacking(c, root, shown);
    return {stacked.begin(), stacked.end()};
}

// On any connection and thread. `stale` says another capture has begun since: it has the desktop
// of its own to put back.
void putBack(xcb_connection_t* c, const std::vector<uint32_t>& ours, const DesktopOrder& before,
             const std::function<bool()>& stale) {
    const xcb_window_t root = desktopRoot(c);
    // A window is stacked by the manager once it has taken it in and mapped it (the toolkit may
    // count one exposed that the manager has yet to map again): it lists it then. One closed
    // meanwhile is mapped never.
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
            bool mapped = true;
            for (size_t i = 0; i < asked.size(); ++i) {
                const auto reply = xcbReply(xcb_get_window_attributes_reply, c, asked[i]);
                mapped = mapped && (!reply || (reply->map_state == XCB_MAP_STATE_VIEWABLE &&
                                               std::ranges::count(now, ours[i]) > 0));
            }
            return mapped;
        },
        1000);
    awaitManager(c, root);
    if (stale())
        return;
    now = XcbProperties::values32(c, root, list, XCB_ATOM_WINDOW, 4096);
    const auto managed = [&](uint32_t w) { return std::ranges::count(now, w) > 0; };
    // The capture moves the focus to where the manager fell back to as ours left, or to one of
    // ours as it maps it (or to none): any other window the person turned to since, and keeps,
    // with the stacking that came with it.
    const uint32_t active = activeWindow(c, root);
    if (active != before.active && active != 0 && active != before.fallback &&
        !std::ranges::count(ours, active))
        return;
    // The focus back with the window that had it, first, and told by the manager: it raises the
    // window it activates, and the focus that wandered among ours as they were mapped again lands
    // (a focus the manager takes in after the stacking would raise its window over it).
    if (before.active && managed(before.active) && active != before.active) {
        askManager(c, before.active, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
        xcb_flush(c);
        X11WindowSystemShared::awaitWindows(
            {root}, [&] { return activeWindow(c, root) == before.active; }, 1000);
    }
    // From the lowest of ours up, each window raised in its former order, ours and the person's:
    // the stacking above that place comes back as it was. Not ours alone, each just below the
    // window that was above it: openbox lowers such a window to the bottom of its layer instead.
    // Raising keeps each in its layer (kept above, a desktop window).
    std::vector<uint32_t> raised;
    for (uint32_t w : before.stacking)
        if ((!raised.empty() || std::ranges::count(ours, w)) && managed(w))
            raised.push_back(w);
    // As the server stacks them now: above those that were below the lowest of ours, in their
    // former order.
    const auto inOrder = [&] {
        std::vector<uint32_t> known;
        for (uint32_t w : shownStacking(c, root))
            if (std::ranges::count(before.stacking, w))
                known.push_back(w);
        return known.size() >= raised.size() && std::equal(raised.rbegin(), raised.rend(), known.rbegin());
    };
    // A manager still serving what it did as it mapped them may stack one anew after a raise (the
    // focus it gave one of ours as it mapped it): the stacking it then lists is put right again.
    constexpr uint32_t above = 0;
    for (int round = 0; round < 2 && !stale() && !inOrder(); ++round) {
        for (uint32_t w : raised)
            askManager(c, w, "_NET_RESTACK_WINDOW", {2, XCB_WINDOW_NONE, above});
        xcb_flush(c);
        X11WindowSystemShared::awaitWindows({root}, inOrder, 1000);
    }
    // A manager that held a mapped window back from the focus says it demands attention (mutter,
    // metacity): it did not before. Waited for till the manager says so: a request sent just before
    // this connection closes may never be served (metacity left one of ours demanding attention).
    constexpr uint32_t remove = 0;
    std::vector<xcb_window_t> marked;
    for (uint32_t w : ours)
        if (std::ranges::count(before.attention, w) == 0 && demandsAttention(c, w)) {
            askManager(c, w, "_NET_WM_STATE", {remove, atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION"), 0, 2});
            marked.push_back(w);
        }
    xcb_flush(c);
    if (!marked.empty())
        X11WindowSystemShared::awaitWindows(
            marked,
            [&] {
                return std::ranges::none_of(marked, [&](xcb_window_t w) { return demandsAttention(c, w); });
            },
            1000);
}

// How many captures began to take ours off the screen (read the desktop as it was).
std::atomic<int>& capturesBegun() {
    static std::atomic<int> begun = 0;
    return begun;
}

// Runs `putBack` on a thread and a connection of its own, its waits told by the server's events
// there and not on the GUI thread, then `then` on the GUI thread.
void putBackAside(std::vector<uint32_t> ours, DesktopOrder before, int capture, std::function<void()> then) {
    auto* worker = QThread::create([ours = std::move(ours), before = std::move(before), capture] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(c))
            putBack(c, ours, before, [capture] { return capture != capturesBegun(); });
        xcb_disconnect(c);
    });
    worker->setObjectName(QStringLiteral("desktop put-back"));
    QObject::connect(worker, &QThread::finished, qApp, [worker, then = std::move(then)] {
        worker->deleteLater();
        then();
    });
    // Its waits are bounded: a quit waits for it rather than destroy a running thread.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, worker, [worker] { worker->wait(); });
    worker->start();
}

std::vector<uint32_t> idsOf(const QList<QPointer<QWidget>>& windows) {
    std::vector<uint32_t> ids;
    for (const QPointer<QWidget>& w : windows)
        if (w && w->internalWinId())
            ids.push_back(uint32_t(w->internalWinId()));
    return ids;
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
        const uint32_t managers = activeWindow(c, desktopRoot(c));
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
        // What ours asked of the manager as they were told of the focus goes out before the
        // put-back's probe: it is served first.
        if (xcb_connection_t* c = connection(nullptr))
            xcb_flush(c);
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
    order.stacking = shownStacking(c, root);
    order.active = activeWindow(c, root);
    for (QWidget* w : ours)
        if (w && w->internalWinId() && demandsAttention(c, xcb_window_t(w->internalWinId())))
            order.attention.push_back(uint32_t(w->internalWinId()));
    return order;
}

void readFocusFallback(DesktopOrder& order) {
    if (xcb_connection_t* c = connection(nullptr))
        order.fallback = activeWindow(c, desktopRoot(c));
}

void restoreDesktopOrder(const QList<QWidget*>& shownBack, const DesktopOrder& before,
                         const std::function<void()>& settled) {
    const auto tell = [settled] {
        if (settled)
            settled();
    };
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : shownBack)
        if (w && w->internalWinId())
            windows.append(w);
    xcb_connection_t* c = connection(nullptr);
    if (!c || before.stacking.empty() || windows.isEmpty()) {
        tell();
        return;
    }
    const int capture = capturesBegun();
    const auto firstPass = [windows, before, tell, capture] {
        putBackAside(idsOf(windows), before, capture, [windows, before, tell, capture] {
            const std::vector<uint32_t> live = idsOf(windows);
            if (live.empty() || capture != capturesBegun()) {
                tell();
                return;
            }
            // What ours did as the toolkit told them of the focus the manager gave them meanwhile (a
            // raise, a level of their own) is undone once they have done it.
            new FocusSettling(live, [windows, before, tell, capture] {
                std::vector<uint32_t> open = idsOf(windows);
                if (open.empty() || capture != capturesBegun())
                    tell();
                else
                    putBackAside(std::move(open), before, capture, tell);
            });
        });
    };
    // Once the toolkit has been told of every map: begun as the maps go out, KWin stacked one of
    // ours anew after it (above the active window, demanding attention). A window closed first is
    // mapped never: the others are put back without it.
    auto left = std::make_shared<int>(int(windows.size()));
    for (const QPointer<QWidget>& w : windows) {
        auto counted = std::make_shared<bool>(false);
        const auto count = [left, counted, firstPass] {
            if (!std::exchange(*counted, true) && --*left == 0)
                firstPass();
        };
        if (w->windowHandle())
            whenMapped(w->windowHandle(), count, w);
        else
            count();
        QObject::connect(w, &QObject::destroyed, qApp, count);
    }
}

} // namespace WindowSystem
