// The X11 window-system functions on the person's desktop around a capture that unmaps our
// windows: the stacking, the active window and our windows' states read before, and put back once
// the manager has mapped ours again (mapped again, a window goes on top and may take the focus).
#include "Platform/WindowSystem/WindowSystem.h"

#include "Platform/X11/XcbProperties.h"
#include "Platform/X11/XcbReply.h"
#include "X11WindowSystemShared.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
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

bool demandsAttention(xcb_connection_t* c, xcb_window_t w) {
    const std::vector<xcb_atom_t> states = X11WindowSystemShared::netWmState(c, w, atom(c, "_NET_WM_STATE"));
    return std::ranges::count(states, atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION")) > 0;
}

void putBack(const QList<QPointer<QWidget>>& windows, const DesktopOrder& before) {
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
    const auto managed = [&](uint32_t w) { return std::ranges::count(now, w) > 0; };
    // The focus back with the window that had it, first: activated, a window is raised.
    const std::vector<uint32_t> active =
        XcbProperties::values32(c, root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    if (before.active && managed(before.active) && (active.empty() || active.front() != before.active))
        askManager(c, before.active, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
    // From the lowest of ours up, each window raised in its former order, ours and the person's:
    // the stacking above that place comes back as it was. Not ours alone, each just below the
    // window that was above it: openbox lowers such a window to the bottom of its layer instead.
    // Raising keeps each in its layer (kept above, a desktop window).
    constexpr uint32_t above = 0;
    size_t lowest = before.stacking.size();
    for (size_t i = 0; i < before.stacking.size() && lowest == before.stacking.size(); ++i)
        if (std::ranges::count(ours, before.stacking[i]) && managed(before.stacking[i]))
            lowest = i;
    for (size_t i = lowest; i < before.stacking.size(); ++i)
        if (managed(before.stacking[i]))
            askManager(c, before.stacking[i], "_NET_RESTACK_WINDOW", {2, XCB_WINDOW_NONE, above});
    // A manager that held a mapped window back from the focus says it demands attention (mutter,
    // metacity): it did not before.
    constexpr uint32_t remove = 0;
    for (uint32_t w : ours)
        if (std::ranges::count(before.attention, w) == 0 && demandsAttention(c, w))
            askManager(c, w, "_NET_WM_STATE", {remove, atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION"), 0, 2});
    xcb_flush(c);
}

} // namespace

DesktopOrder readDesktopOrder(const QList<QWidget*>& ours) {
    DesktopOrder order;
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

void restoreDesktopOrder(const QList<QWidget*>& shownBack, const DesktopOrder& before) {
    if (!connection(nullptr) || before.stacking.empty())
        return;
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : shownBack)
        if (w && w->windowHandle())
            windows.append(w);
    // Once the manager has mapped every one of them: before, it would stack them on top anew.
    auto left = std::make_shared<int>(int(windows.size()));
    for (const QPointer<QWidget>& w : windows)
        whenMapped(
            w->windowHandle(),
            [left, windows, before] {
                if (--*left == 0)
                    putBack(windows, before);
            },
            w);
}

} // namespace WindowSystem
