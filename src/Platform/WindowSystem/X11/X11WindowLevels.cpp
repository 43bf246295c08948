// Our own override-redirect windows, which no window manager stacks: off the screen while a
// question of ours is open and back on top afterwards, and kept above other clients' windows.
#include "Platform/WindowSystem/WindowSystem.h"

#include "Platform/X11/XcbReply.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <functional>
#include <optional>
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

// Made on Qt's connection: an id from our client's range.
bool madeByUs(xcb_connection_t* c, xcb_window_t w) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    return (w & ~setup->resource_id_mask) == setup->resource_id_base;
}

// Ours, or a window manager's frame around one of ours (the client two levels down at most: KWin
// puts a wrapper between them).
bool isOursOrItsFrame(xcb_connection_t* c, xcb_window_t w, int depth = 2) {
    if (madeByUs(c, w))
        return true;
    if (depth == 0)
        return false;
    const auto tree = xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, w));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    return std::any_of(children, children + count,
                       [&](xcb_window_t child) { return isOursOrItsFrame(c, child, depth - 1); });
}

// Where `w` shows on the root, when it is viewable and draws (an input-only window hides nothing).
std::optional<QRect> shownFrame(xcb_connection_t* c, xcb_window_t w) {
    const auto attributes = xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
        return std::nullopt;
    const auto geometry = xcbReply(xcb_get_geometry_reply, c, xcb_get_geometry(c, w));
    if (!geometry)
        return std::nullopt;
    const int border = geometry->border_width;
    return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
}

// Told by the server when a top-level window maps or restacks (the root's substructure, selected on
// Qt's connection beside what Qt selects there): after the events of that turn, each watched window
// that another client's window now covers goes back on top.
class AboveOtherClients final : public QAbstractNativeEventFilter {
public:
    static AboveOtherClients* shared() {
        static AboveOtherClients* watch = [] {
            xcb_connection_t* c = connection();
            if (!c || !qApp)
                return static_cast<AboveOtherClients*>(nullptr);
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            const auto attributes =
                xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, root));
            const uint32_t mask =
                (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(c);
            auto* w = new AboveOtherClients(root);
            qApp->installNativeEventFilter(w);
            return w;
        }();
        return watch;
    }

    void watch(QWidget* window, std::function<void()> raised, std::function<QList<quint32>()> beneath) {
        m_watched.push_back({window, std::move(raised), std::move(beneath), QElapsedTimer(), 0});
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        xcb_window_t parent = XCB_WINDOW_NONE, window = XCB_WINDOW_NONE;
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            parent = map->event;
            window = map->window;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            parent = configure->event;
            window = configure->window;
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            const auto* circulate = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
            parent = circulate->event;
            window = circulate->window;
            break;
        }
        default:
            return false;
        }
        xcb_connection_t* c = connection();
        if (parent != m_root || !c || madeByUs(c, window) || m_checkPending)
            return false;
        // Once the events read with this one are served: one look at the stacking for all of them.
        m_checkPending = true;
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                m_checkPending = false;
                check();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    struct Watched {
        QPointer<QWidget> window;
        std::function<void()> raised;
        std::function<QList<quint32>()> beneath;
        QElapsedTimer burst;
        int raisesInBurst = 0;
    };

    explicit AboveOtherClients(xcb_window_t root) : m_root(root) {}

    void check() {
        std::erase_if(m_watched, [](const Watched& w) { return !w.window; });
        xcb_connection_t* c = connection();
        if (!c || m_watched.empty())
            return;
        const std::vector<xcb_window_t> stack = rootChildren(c);
        for (Watched& watched : m_watched) {
            if (!watched.window->isVisible() || !watched.window->internalWinId())
                continue;
            const auto id = xcb_window_t(watched.window->internalWinId());
            auto at = std::find(stack.begin(), stack.end(), id);
            const std::optional<QRect> frame = at == stack.end() ? std::nullopt : shownFrame(c, id);
            if (!frame)
                continue;
            // From the lowest of the windows kept with it.
            if (watched.beneath)
                for (quint32 under : watched.beneath())
                    at = std::min(at, std::find(stack.begin(), at, xcb_window_t(under)));
            const bool covered = std::any_of(std::next(at), stack.end(), [&](xcb_window_t above) {
                if (madeByUs(c, above))
                    return false;
                const std::optional<QRect> over = shownFrame(c, above);
                return over && over->intersects(*frame) && !isOursOrItsFrame(c, above);
            });
            if (!covered || !mayRaise(watched))
                continue;
            const uint32_t top = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &top);
            xcb_flush(c);
            if (watched.raised)
                watched.raised();
        }
    }

    // A client that puts its window back over ours each time would have the two raise each other
    // for ever: a burst of raises gives way to it.
    static bool mayRaise(Watched& watched);

    xcb_window_t m_root;
    bool m_checkPending = false;
    std::vector<Watched> m_watched;
};

bool AboveOtherClients::mayRaise(Watched& watched) {
    constexpr int burstMs = 1000, raisesPerBurst = 20;
    if (!watched.burst.isValid() || watched.burst.elapsed() > burstMs) {
        watched.burst.start();
        watched.raisesInBurst = 0;
    }
    return ++watched.raisesInBurst <= raisesPerBurst;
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

void stayAboveOtherClients(QWidget* window, std::function<void()> raised,
                           std::function<QList<quint32>()> beneath) {
    if (auto* watch = X11WindowLevels::AboveOtherClients::shared())
        watch->watch(window, std::move(raised), std::move(beneath));
}

} // namespace WindowSystem
