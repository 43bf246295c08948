// Stacking our own override-redirect windows, which no window manager does: they go under our
// questions and come back on top afterwards.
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

// The root child holding the window: its window manager's frame, or the window itself.
xcb_window_t topOf(QWidget* window) {
    const std::vector<quint32> frames = WindowSystem::frameWindows({window});
    return frames.empty() ? xcb_window_t(window->internalWinId()) : xcb_window_t(frames.front());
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

void stackUnmanagedBelow(const QList<QWidget*>& windows, const QList<QWidget*>& tops) {
    xcb_connection_t* c = X11WindowLevels::connection();
    if (!c)
        return;
    const std::vector<xcb_window_t> stack = X11WindowLevels::rootChildren(c);
    // The lowest of the tops: the windows go under every one of them.
    auto lowest = stack.end();
    for (QWidget* top : tops)
        if (top && top->isVisible() && top->internalWinId())
            lowest = std::min(lowest, std::find(stack.begin(), stack.end(), X11WindowLevels::topOf(top)));
    if (lowest == stack.end())
        return;
    // Those over it, bottom to top, each put right under the same sibling: their order among
    // themselves holds.
    const std::vector<xcb_window_t> over(lowest + 1, stack.end());
    for (xcb_window_t w : X11WindowLevels::unmanagedInStackingOrder(over, windows)) {
        const uint32_t values[] = {*lowest, XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, w, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(c);
}

void raiseUnmanaged(const QList<QWidget*>& windows) {
    xcb_connection_t* c = X11WindowLevels::connection();
    if (!c)
        return;
    for (xcb_window_t w :
         X11WindowLevels::unmanagedInStackingOrder(X11WindowLevels::rootChildren(c), windows)) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_flush(c);
}

} // namespace WindowSystem
