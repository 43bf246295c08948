#include "X11ScreenChangeWatch.h"

#include "X11CaptureConnection.h"

#include "Platform/X11/KWinCompositingState.h"

#include <xcb/damage.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

namespace X11Capture {

namespace {
// Under a compositing manager a window's drawing reaches the screen when the manager repaints, a
// little later: deadlines keep grabbing this long after the last change seen.
constexpr qint64 repaintSettleMs = 120;
} // namespace

std::unique_ptr<ScreenChangeWatchX11> ScreenChangeWatchX11::open(const QByteArray& displayName,
                                                                 const QRect& source, bool followsCursor,
                                                                 bool everyFrameChanges) {
    std::unique_ptr<ScreenChangeWatchX11> watch(new ScreenChangeWatchX11);
    watch->m_x = std::make_unique<Connection>();
    Connection& x = *watch->m_x;
    x.open(displayName);
    if (!x.isOpen() || !x.hasDamage || !x.hasXfixes)
        return nullptr;
    xcb_connection_t* c = x.c;
    watch->m_source = source;
    watch->m_followsCursor = followsCursor;
    watch->m_everyFrameChanges = everyFrameChanges;
    watch->m_damageEvent = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
    watch->m_fixesEvent = xcb_get_extension_data(c, &xcb_xfixes_id)->first_event;
    watch->m_damage = xcb_generate_id(c);
    // Raw rectangles: every drawing is told with its area, and nothing has to be subtracted.
    xcb_damage_create(c, watch->m_damage, x.root(), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_xfixes_select_cursor_input(c, x.root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    // The layout: windows made, mapped, moved, restacked or reshaped, and the manager's own list.
    // The root's own size too.
    const uint32_t mask =
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x.root(), XCB_CW_EVENT_MASK, &mask);
    watch->m_root = x.rootBounds(); // after the selection: a change in between is told
    watch->m_stackingAtom = x.atom("_NET_CLIENT_LIST_STACKING");
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(x.screenNumber);
    watch->m_compositorSelection = x.atom(selection.constData());
    xcb_xfixes_select_selection_input(c, x.root(), watch->m_compositorSelection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    if (x.hasShape) {
        watch->m_shapeEvent = xcb_get_extension_data(c, &xcb_shape_id)->first_event;
        // Selected before the tree is read: a window made in between is seen by its event.
        if (Reply<xcb_query_tree_reply_t> tree{
                xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr)}) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
                watch->followShape(children[i]);
        }
    }
    watch->m_compositing = x.compositingSelectionOwned();
    watch->m_kwinComposites = KWinCompositingState::composites();
    watch->m_layout.compositing = watch->compositing();
    watch->followWindowDamage();
    xcb_flush(c);
    return watch;
}

ScreenChangeWatchX11::~ScreenChangeWatchX11() {
    if (m_x && m_x->isOpen()) {
        readPointer();
        xcb_damage_destroy(m_x->c, m_damage);
        xcb_flush(m_x->c);
    }
    if (m_x)
        m_x->close();
}

// A compositing manager draws the windows' pixmaps where the root's damage may not show it (its
// overlay window), and a window redirected beneath one of ours draws where the screen shows
// nothing of it: each top-level's own damage tells what changed.
void ScreenChangeWatchX11::followWindowDamage() {
    xcb_connection_t* c = m_x->c;
    if (Reply<xcb_query_tree_reply_t> tree{
            xcb_query_tree_reply(c, xcb_query_tree(c, m_x->root()), nullptr)}) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
            followDamage(children[i]);
    }
}

void ScreenChangeWatchX11::followDamage(uint32_t window) {
    if (m_windowDamage.contains(window))
        return;
    const uint32_t damage = xcb_generate_id(m_x->c);
    xcb_damage_create(m_x->c, damage, window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    m_windowDamage.insert(window, damage);
}

void ScreenChangeWatchX11::followShape(uint32_t window) {
    // A window gone meanwhile answers with an error event, which the check passes over.
    if (m_shapeEvent)
        xcb_shape_select_input(m_x->c, window, 1);
}

bool ScreenChangeWatchX11::changedSinceLastCheck() {
    Connection& x = *m_x;
    if (!x.isOpen())
        return true;
    bool changed = std::exchange(m_first, false);
    bool shapeChanged = false;
    bool layoutChanged = false;
    const bool wasCompositing = compositing();
    while (XcbEvent event{xcb_poll_for_event(x.c)}) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
            const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
            const QRect area(damage->geometry.x + damage->area.x, damage->geometry.y + damage->area.y,
                             damage->area.width, damage->area.height);
            changed = changed || area.intersects(m_source);
        } else if (type == m_fixesEvent + XCB_XFIXES_CURSOR_NOTIFY) {
            shapeChanged = true;
        } else if (type == m_fixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
            const auto* owner = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event.get());
            if (owner->selection == m_compositorSelection) {
                m_compositing = owner->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                                owner->owner != XCB_WINDOW_NONE;
                layoutChanged = true;
            }
        } else if (m_shapeEvent && type == m_shapeEvent + XCB_SHAPE_NOTIFY) {
            m_layout.reshaped.insert(
                reinterpret_cast<const xcb_shape_notify_event_t*>(event.get())->affected_window);
            layoutChanged = true;
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            layoutChanged = layoutChanged || property->atom == m_stackingAtom;
        } else if (type == XCB_CREATE_NOTIFY) {
            const xcb_window_t made = reinterpret_cast<const xcb_create_notify_event_t*>(event.get())->window;
            followShape(made);
            followDamage(made);
            layoutChanged = true;
        } else if (type == XCB_DESTROY_NOTIFY) {
            // The server freed its damage with it.
            m_windowDamage.remove(reinterpret_cast<const xcb_destroy_notify_event_t*>(event.get())->window);
            layoutChanged = true;
        } else if (type == XCB_CONFIGURE_NOTIFY &&
                   reinterpret_cast<const xcb_configure_notify_event_t*>(event.get())->window == x.root()) {
            const auto* root = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
            m_root = QRect(0, 0, root->width, root->height);
            layoutChanged = true;
        } else if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY ||
                   type == XCB_REPARENT_NOTIFY || type == XCB_CIRCULATE_NOTIFY ||
                   type == XCB_GRAVITY_NOTIFY) {
            layoutChanged = true;
        }
    }
    if (shapeChanged)
        ++m_cursorGeneration;
    if (layoutChanged)
        ++m_layout.generation;
    // KWin's suspended compositing keeps the selection: its own word, set apart, counts too.
    if (const bool kwin = KWinCompositingState::composites(); kwin != m_kwinComposites) {
        m_kwinComposites = kwin;
        ++m_layout.generation;
    }
    m_layout.compositing = compositing();
    if (compositing()) {
        // What changed shows once the manager has repainted it: the deadlines after it grab too
        // (a picture that repeats the last is held, not encoded again).
        if (changed || layoutChanged || compositing() != wasCompositing)
            m_lastChange.start();
        changed = changed || (m_lastChange.isValid() && m_lastChange.elapsed() < repaintSettleMs);
    }
    if (m_followsCursor) {
        readPointer(); // a check before whose frame was not taken
        const xcb_query_pointer_cookie_t asked = xcb_query_pointer(x.c, x.root());
        if (changed || m_everyFrameChanges) {
            // The frame is taken whatever the pointer did: its answer is read with the grab's,
            // so that the frame waits on a busy server once rather than twice.
            m_askedPointer = asked.sequence;
            xcb_flush(x.c);
            return true;
        }
        if (XcbReply<xcb_query_pointer_reply_t> p{xcb_query_pointer_reply(x.c, asked, nullptr)}) {
            const QPoint pointer(p->root_x, p->root_y);
            // A cursor a little outside still reaches in with its image.
            const QRect reach = m_source.adjusted(-64, -64, 64, 64);
            if (pointer != m_pointer && (reach.contains(pointer) || reach.contains(m_pointer)))
                changed = true;
            if (shapeChanged && reach.contains(pointer))
                changed = true;
            m_pointer = pointer;
        }
    }
    return changed || m_everyFrameChanges;
}

void ScreenChangeWatchX11::readPointer() {
    if (!m_askedPointer)
        return;
    const xcb_query_pointer_cookie_t asked{*std::exchange(m_askedPointer, std::nullopt)};
    if (XcbReply<xcb_query_pointer_reply_t> p{xcb_query_pointer_reply(m_x->c, asked, nullptr)})
        m_pointer = QPoint(p->root_x, p->root_y);
}

QPoint ScreenChangeWatchX11::pointer() {
    readPointer();
    return m_pointer;
}

} // namespace X11Capture
