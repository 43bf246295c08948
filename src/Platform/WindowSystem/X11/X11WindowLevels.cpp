// Our own override-redirect windows, which no window manager stacks, while a question of ours is
// open: off the screen, and back on top afterwards.
#include "Platform/WindowSystem/WindowSystem.h"

#include "Platform/X11/XcbReply.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <vector>
#include <xcb/xcb.h>

// Named: the build joins this file with the others of the folder.
namespace X11WindowLevels {
namespace {

xcb_connection_t* connection() {
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

// The root's children, bottom to top.
std::vector<xcb_window_t> rootChildren(xcb_connection_t* c) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto tree = xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, root));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// Those of `windows` that are children of the root themselves, bottom to top.
std::vector<xcb_window_t> unmanagedInStackingOrder(const std::vector<xcb_window_t>& stack,
                                                   const QList<QWidget*>& windows) {
    std::vector<xcb_window_t> ids;
    for (QWidget* w : windows)
        if (w && w->isVisible() && w->internalWinId() &&
            w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
            ids.push_back(xcb_window_t(w->internalWinId()));
    std::vector<xcb_window_t> ordered;
    for (xcb_window_t child : stack)
        if (std::find(ids.begin(), ids.end(), child) != ids.end())
            ordered.push_back(child);
    return ordered;
}

} // namespace
} // namespace X11WindowLevels

namespace WindowSystem {

void hideUnmanaged(const QList<QWidget*>& windows) {
    xcb_connection_t* c = X11WindowLevels::connection();
    if (!c)
        return;
    for (xcb_window_t w :
         X11WindowLevels::unmanagedInStackingOrder(X11WindowLevels::rootChildren(c), windows))
        xcb_unmap_window(c, w);
    xcb_flush(c);
}

void raiseUnmanaged(const QList<QWidget*>& windows) {
    xcb_connection_t* c = X11WindowLevels::connection();
    if (!c)
        return;
    // Mapped again, each goes on top, in this order; those still shown are raised in their order.
    for (xcb_window_t w :
         X11WindowLevels::unmanagedInStackingOrder(X11WindowLevels::rootChildren(c), windows)) {
        const auto attributes = xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w));
        if (attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
            xcb_map_window(c, w);
        } else {
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
    }
    xcb_flush(c);
}

} // namespace WindowSystem
