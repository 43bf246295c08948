#include "X11ScreenChangeWatch.h"

#include "X11CaptureConnection.h"

#include <xcb/damage.h>
#include <xcb/xfixes.h>

namespace X11Capture {

std::unique_ptr<ScreenChangeWatchX11> ScreenChangeWatchX11::open(const QByteArray& displayName,
                                                                 const QRect& source, bool followsCursor) {
    std::unique_ptr<ScreenChangeWatchX11> watch(new ScreenChangeWatchX11);
    watch->m_x = std::make_unique<Connection>();
    Connection& x = *watch->m_x;
    x.open(displayName);
    if (!x.isOpen() || !x.hasDamage || (followsCursor && !x.hasXfixes))
        return nullptr;
    watch->m_source = source;
    watch->m_followsCursor = followsCursor;
    watch->m_damageEvent = xcb_get_extension_data(x.c, &xcb_damage_id)->first_event;
    watch->m_damage = xcb_generate_id(x.c);
    // Raw rectangles: every drawing is told with its area, and nothing has to be subtracted.
    xcb_damage_create(x.c, watch->m_damage, x.root(), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    if (followsCursor) {
        watch->m_fixesEvent = xcb_get_extension_data(x.c, &xcb_xfixes_id)->first_event;
        xcb_xfixes_select_cursor_input(x.c, x.root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    }
    xcb_flush(x.c);
    return watch;
}

ScreenChangeWatchX11::~ScreenChangeWatchX11() {
    if (m_x && m_x->isOpen()) {
        xcb_damage_destroy(m_x->c, m_damage);
        xcb_flush(m_x->c);
    }
    if (m_x)
        m_x->close();
}

bool ScreenChangeWatchX11::changedSinceLastCheck() {
    Connection& x = *m_x;
    if (!x.isOpen())
        return true;
    bool changed = std::exchange(m_first, false);
    bool shapeChanged = false;
    while (XcbEvent event{xcb_poll_for_event(x.c)}) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
            const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
            const QRect area(damage->geometry.x + damage->area.x, damage->geometry.y + damage->area.y,
                             damage->area.width, damage->area.height);
            changed = changed || area.intersects(m_source);
        } else if (m_followsCursor && type == m_fixesEvent + XCB_XFIXES_CURSOR_NOTIFY) {
            shapeChanged = true;
        }
    }
    if (m_followsCursor) {
        if (XcbReply<xcb_query_pointer_reply_t> p{
                xcb_query_pointer_reply(x.c, xcb_query_pointer(x.c, x.root()), nullptr)}) {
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
    return changed || x.hasCompositingManager();
}

} // namespace X11Capture
