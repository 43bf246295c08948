/*
 * Asks the X server, not Qt's widget state, whether an overlay is viewable and whether another
 * window lies over it, and can map and raise it again. Widget ids are first climbed to the root's
 * child that holds them, because a window manager may reparent a window into a frame and the
 * stacking order lists only the root's children. Queries block for their replies and nothing is
 * cached, so a window can vanish between two of them.
 */
#include "X11OverlayPresentation.h"

#include "Platform/X11/XcbReply.h"
#include "X11QtConnection.h"

#include <QWidget>

#include <cstdlib>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

// The root's children, bottom to top.
std::vector<xcb_window_t> stacking(xcb_connection_t* c) {
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, rootOf(c)), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
    XcbReply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Position is relative to the parent, so it is a root position only for the root's children.
std::optional<QRect> geometry(xcb_connection_t* c, xcb_window_t w) {
    XcbReply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!g)
        return std::nullopt;
    return QRect(g->x, g->y, g->width, g->height);
}

// The top-level ancestor of a window: itself for override-redirect windows.
xcb_window_t topLevel(xcb_connection_t* c, xcb_window_t w) {
    const xcb_window_t root = rootOf(c);
    // With root > frame > client, the first pass moves from client to frame and the second returns
    // frame. A failed query returns the window reached so far.
    for (int depth = 0; depth < 16; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return w;
        w = tree->parent;
    }
    return w;
}

} // namespace

std::optional<OverlayPresentation::Observation>
X11OverlayPresentation::observe(QWidget* window, const QList<QWidget*>& ownWindows) {
    xcb_connection_t* c = qtConnection();
    // internalWinId, unlike winId, does not create a native window as a side effect.
    if (!c || !window || !window->internalWinId())
        return std::nullopt;
    const xcb_window_t self = topLevel(c, xcb_window_t(window->internalWinId()));
    Observation o;
    o.isViewable = viewable(c, self);
    o.rootFrame = geometry(c, self).value_or(QRect());
    QSet<xcb_window_t> own;
    for (QWidget* w : ownWindows)
        if (w && w->internalWinId())
            own.insert(topLevel(c, xcb_window_t(w->internalWinId())));
    const auto order = stacking(c);
    // Stays false until self is met, so windows below it are skipped, and nothing covers a self
    // missing from the list.
    bool above = false;
    for (xcb_window_t w : order) {
        if (w == self) {
            above = true;
            continue;
        }
        if (!above || own.contains(w) || !viewable(c, w))
            continue;
        const auto g = geometry(c, w);
        // Any overlap counts, but not touching edges: a frame 100 wide at x 0 ends at pixel 99, so
        // a window at x 100 misses it.
        if (g && g->intersects(o.rootFrame)) {
            o.isCovered = true;
            break;
        }
    }
    return o;
}

std::optional<QSet<qint64>> X11OverlayPresentation::onScreenWindowNumbers() {
    xcb_connection_t* c = qtConnection();
    if (!c)
        return std::nullopt;
    QSet<qint64> ids;
    for (xcb_window_t w : stacking(c))
        if (viewable(c, w))
            ids.insert(qint64(w));
    return ids;
}

void X11OverlayPresentation::reassert(QWidget* window) {
    xcb_connection_t* c = qtConnection();
    if (!c || !window || !window->internalWinId())
        return;
    const xcb_window_t w = topLevel(c, xcb_window_t(window->internalWinId()));
    xcb_map_window(c, w);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Requests wait in xcb's buffer until flushed.
    xcb_flush(c);
}
