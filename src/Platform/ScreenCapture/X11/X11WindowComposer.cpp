#include "X11WindowComposer.h"

#include "Platform/X11/XcbReply.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <poll.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shape.h>

namespace X11Capture {

namespace {

// How long a redirected window may take to repaint: the first damage, then a quiet spell.
constexpr int firstRepaintMs = 300;
constexpr int quietMs = 40;
constexpr int longestWaitMs = 600;

PlatformCaptureError unreadable() {
    return {QStringLiteral("The window's own pixels cannot be read")};
}

// Waits for `top`, just redirected on `t`, to repaint into its new pixmap.
void awaitRepaint(xcb_connection_t* t, uint8_t damageEventBase) {
    QElapsedTimer clock;
    clock.start();
    qint64 quietUntil = -1;
    pollfd fd{xcb_get_file_descriptor(t), POLLIN, 0};
    for (;;) {
        const qint64 now = clock.elapsed();
        const qint64 until = quietUntil >= 0 ? std::min<qint64>(quietUntil, longestWaitMs) : firstRepaintMs;
        if (now >= until)
            return;
        bool damaged = false;
        while (const XcbEvent e{xcb_poll_for_event(t)}) {
            if ((e->response_type & 0x7f) == damageEventBase + XCB_DAMAGE_NOTIFY)
                damaged = true;
        }
        if (damaged)
            quietUntil = clock.elapsed() + quietMs;
        if (xcb_connection_has_error(t))
            return;
        ::poll(&fd, 1, int(std::max<qint64>(1, until - clock.elapsed())));
    }
}

} // namespace

std::vector<WindowComposer::TopLevel> WindowComposer::topLevels() {
    std::vector<TopLevel> out;
    xcb_connection_t* c = m_x.c;
    const xcb_window_t root = m_x.root();
    // Every request of a step goes out before its first reply is read: the walk costs a round
    // trip per level of the tree, not one per window.
    const std::vector<xcb_window_t> clients = m_describer.clientsBottomToTop();
    std::vector<xcb_window_t> ancestor = clients;
    std::vector<size_t> open(clients.size());
    for (size_t i = 0; i < open.size(); ++i)
        open[i] = i;
    for (int level = 0; level < 64 && !open.empty(); ++level) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(open.size());
        for (size_t i : open)
            cookies.push_back(xcb_query_tree(c, ancestor[i]));
        std::vector<size_t> next;
        for (size_t k = 0; k < open.size(); ++k) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookies[k], nullptr));
            if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
                continue;
            ancestor[open[k]] = tree->parent;
            next.push_back(open[k]);
        }
        open = std::move(next);
    }
    QHash<xcb_window_t, xcb_window_t> clientOfFrame;
    for (size_t i = 0; i < clients.size(); ++i)
        clientOfFrame.insert(ancestor[i], clients[i]);
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes(count);
    std::vector<xcb_get_geometry_cookie_t> geometries(count);
    for (int i = 0; i < count; ++i) {
        attributes[i] = xcb_get_window_attributes(c, children[i]);
        geometries[i] = xcb_get_geometry(c, children[i]);
    }
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, attributes[i], nullptr));
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometries[i], nullptr));
        if (!a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const int border = g->border_width;
        out.push_back({children[i], clientOfFrame.value(children[i], children[i]),
                       QRect(g->x, g->y, g->width + 2 * border, g->height + 2 * border), border});
    }
    return out;
}

const std::vector<WindowComposer::TopLevel>& WindowComposer::topLevels(KnownLayout& known) {
    if (known.builtFor != known.generation) {
        known.tops = topLevels();
        known.builtFor = known.generation;
    }
    return known.tops;
}

QRegion WindowComposer::coveredRegion(const TopLevel& t) {
    QRegion covered(t.rect);
    if (!m_x.hasShape)
        return covered;
    xcb_connection_t* c = m_x.c;
    // A frame of the window manager takes its client's shape; an unmanaged window has its own.
    for (const xcb_window_t w : {t.window, t.client}) {
        Reply<xcb_shape_query_extents_reply_t> extents(
            xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, w), nullptr));
        if (!extents || !extents->bounding_shaped) {
            if (w == t.client)
                break;
            continue;
        }
        Reply<xcb_translate_coordinates_reply_t> at(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, m_x.root(), 0, 0), nullptr));
        Reply<xcb_shape_get_rectangles_reply_t> shape(xcb_shape_get_rectangles_reply(
            c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_BOUNDING), nullptr));
        if (!at || !shape)
            break;
        QRegion shaped;
        const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(shape.get());
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(shape.get()); ++i)
            shaped += QRect(at->dst_x + rects[i].x, at->dst_y + rects[i].y, rects[i].width, rects[i].height);
        return covered & shaped;
    }
    return covered;
}

bool WindowComposer::paintRootBackground(QPainter& painter, const QRegion& area, const QPoint& origin,
                                         KnownLayout& known) {
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const auto ids = m_x.cardinals(m_x.root(), m_x.atom(name), XCB_ATOM_PIXMAP);
        if (ids.empty() || ids[0] == XCB_NONE)
            continue;
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(m_x.c, xcb_get_geometry(m_x.c, ids[0]), nullptr));
        if (!g)
            continue;
        // Only the rectangles asked for are read: a small window left out costs its own area.
        const QRect pixmapRect(0, 0, g->width, g->height);
        bool painted = false;
        for (const QRect& r : area) {
            painter.fillRect(r.translated(-origin), Qt::black);
            const QRect part = r.intersected(pixmapRect);
            if (part.isEmpty())
                continue;
            if (auto pixels = m_grabber.grab(ids[0], part, true)) {
                painter.drawImage(part.topLeft() - origin, *pixels);
                painted = true;
            }
        }
        if (painted)
            return true;
    }
    // No pixmap: a plain colour (xsetroot -solid, the server's own, or what a compositing manager
    // paints there). X cannot be asked for a window's background, so it is read where nothing
    // covers the root, once a layout.
    if (!std::exchange(known.rootColourRead, true))
        known.rootColour = rootBackgroundColour(known.bareRoot);
    if (known.rootColour) {
        for (const QRect& r : area)
            painter.fillRect(r.translated(-origin), QColor::fromRgb(*known.rootColour));
        return true;
    }
    return false;
}

std::optional<QRgb> WindowComposer::rootBackgroundColour(const QRegion& bare) {
    if (!bare.isEmpty()) {
        const QPoint at = bare.begin()->topLeft();
        if (auto pixel = m_grabber.grab(m_x.root(), QRect(at, QSize(1, 1)), m_x.screen->root_depth == 24);
            pixel && !pixel->isNull())
            m_rootBackgroundColour = pixel->pixel(0, 0) | 0xff000000u;
    }
    return m_rootBackgroundColour;
}

bool WindowComposer::leaveOutExcluded(QImage& image, const QRect& source, const ContentFilter& filter) {
    if (!filter.excludesAnything() || !m_x.isOpen())
        return false;
    KnownLayout once;
    leaveOutExcluded(image, source, filter, once);
    return !once.shown.isEmpty();
}

void WindowComposer::leaveOutExcluded(QImage& image, const QRect& source, const ContentFilter& filter,
                                      KnownLayout& known) {
    if (!filter.excludesAnything() || !m_x.isOpen()) {
        releaseRedirections(known, {});
        return;
    }
    const std::vector<TopLevel>& tops = topLevels(known);
    if (known.excludedFor != known.builtFor || known.source != source ||
        known.excludedProcesses != filter.excludedProcessIDs || known.excepted != filter.exceptingWindowIDs ||
        known.excludedWindows != filter.excludedWindowIDs) {
        known.excluded.assign(tops.size(), false);
        known.covered.assign(tops.size(), QRegion());
        QRegion above, shown;
        QRegion bare(m_x.rootBounds());
        for (size_t i = tops.size(); i-- > 0;) {
            if (!tops[i].rect.intersects(source)) {
                bare -= tops[i].rect;
                continue; // nothing of it in the image, whoever it belongs to
            }
            const xcb_window_t client = tops[i].client;
            auto pid = known.pids.find(client);
            if (pid == known.pids.end())
                pid = known.pids.insert(client, m_describer.pid(client));
            known.excluded[i] = filter.excludes(*pid, client);
            auto coverage = known.coverage.find(tops[i].window);
            if (coverage == known.coverage.end() || coverage->first != tops[i].rect ||
                known.reshaped.contains(tops[i].window) || known.reshaped.contains(client))
                coverage = known.coverage.insert(tops[i].window, {tops[i].rect, coveredRegion(tops[i])});
            known.covered[i] = coverage->second;
            if (known.excluded[i])
                shown += known.covered[i] - above;
            above += known.covered[i];
        }
        known.shown = shown & QRegion(source);
        known.bareRoot = bare - above;
        known.rootColourRead = false;
        known.reshaped.clear();
        known.excludedFor = known.builtFor;
        known.source = source;
        known.excludedProcesses = filter.excludedProcessIDs;
        known.excepted = filter.exceptingWindowIDs;
        known.excludedWindows = filter.excludedWindowIDs;
    }
    if (known.shown.isEmpty())
        releaseRedirections(known, {});
    else
        composeOut(image, source, tops, known);
}

void WindowComposer::composeOut(QImage& image, const QRect& source, const std::vector<TopLevel>& tops,
                                KnownLayout& known) {
    const QPoint origin = source.topLeft();
    const bool compositing = known.compositing ? *known.compositing : m_x.hasCompositingManager();
    QPainter painter(&image);
    painter.setClipRegion(known.shown.translated(-origin));
    if (!paintRootBackground(painter, known.shown, origin, known))
        for (const QRect& r : known.shown)
            painter.fillRect(r.translated(-origin), Qt::black);
    if (known.followedUnderCompositing != compositing) {
        releaseRedirections(known, {}); // a compositing manager started or stopped
        known.followedUnderCompositing = compositing;
    }
    if (known.redirector) {
        // What drew since the last frame is read again.
        while (const XcbEvent e{xcb_poll_for_event(known.redirector->c)}) {
            if ((e->response_type & 0x7f) != known.redirectorDamageEvent + XCB_DAMAGE_NOTIFY)
                continue;
            const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(e.get());
            if (const auto it = known.redirected.find(damage->drawable); it != known.redirected.end())
                it->damaged = true;
        }
    }
    // Each kept window below is read only where it shows through.
    QSet<xcb_window_t> beneath;
    for (size_t i = 0; i < tops.size(); ++i) {
        if (known.excluded[i])
            continue;
        const QRegion through = known.shown & known.covered[i];
        if (through.isEmpty())
            continue;
        const QRect part = through.boundingRect();
        painter.setClipRegion(through.translated(-origin));
        beneath.insert(tops[i].window);
        if (auto pixels = redirectedImage(known, tops[i], part, compositing))
            painter.drawImage(part.topLeft() - origin, *pixels);
    }
    releaseRedirections(known, beneath);
}

std::optional<QImage> WindowComposer::redirectedImage(KnownLayout& known, const TopLevel& t,
                                                      const QRect& part, bool compositing) {
    if (!m_x.hasComposite || !m_x.hasDamage)
        return std::nullopt;
    if (!known.redirector) {
        std::shared_ptr<Connection> x(new Connection, [](Connection* own) {
            own->close();
            delete own;
        });
        x->open(m_x.displayName);
        if (!x->isOpen() || !x->hasComposite || !x->hasDamage)
            return std::nullopt;
        known.redirectorDamageEvent = xcb_get_extension_data(x->c, &xcb_damage_id)->first_event;
        known.redirector = std::move(x);
    }
    xcb_connection_t* c = known.redirector->c;
    auto it = known.redirected.find(t.window);
    if (it == known.redirected.end()) {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, t.window), nullptr));
        if (!g)
            return std::nullopt;
        KnownLayout::Redirected r;
        r.opaque = g->depth == 24;
        r.ours = !compositing; // a compositing manager keeps it redirected and painted itself
        r.damage = xcb_generate_id(c);
        xcb_damage_create(c, r.damage, t.window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        if (r.ours) {
            Reply<xcb_generic_error_t> redirectError(xcb_request_check(
                c, xcb_composite_redirect_window_checked(c, t.window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
            if (redirectError) {
                xcb_damage_destroy(c, r.damage);
                xcb_flush(c);
                return std::nullopt;
            }
            // The new pixmap starts as a copy of the screen, our windows over it included (nor
            // does the damage tell of that copy): the client is asked to paint that part anew.
            // The wait takes the others' damage too, so all of them are read again.
            xcb_damage_subtract(c, r.damage, XCB_NONE, XCB_NONE);
            // Only where ours lay over it: the rest of the copy is right, and a client that
            // clears before it paints would flash on the screen there.
            if (Reply<xcb_translate_coordinates_reply_t> at{xcb_translate_coordinates_reply(
                    c, xcb_translate_coordinates(c, t.client, m_x.root(), 0, 0), nullptr)}) {
                const QRect inClient = part.translated(-at->dst_x, -at->dst_y);
                xcb_clear_area(c, 1, t.client, int16_t(inClient.x()), int16_t(inClient.y()),
                               uint16_t(inClient.width()), uint16_t(inClient.height()));
            }
            xcb_flush(c);
            awaitRepaint(c, known.redirectorDamageEvent);
            for (KnownLayout::Redirected& other : known.redirected)
                other.damaged = true;
        }
        it = known.redirected.insert(t.window, r);
    }
    if (it->damaged || it->part != part || it->image.isNull()) {
        // Taken before the read: what draws meanwhile is told again.
        xcb_damage_subtract(c, it->damage, XCB_NONE, XCB_NONE);
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        Reply<xcb_generic_error_t> err(
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, t.window, pixmap)));
        if (err)
            return std::nullopt;
        // The pixmap holds the top-level's border too; its ids are the server's, any connection reads them.
        const QRect inPixmap = part.translated(-t.rect.topLeft()).intersected(QRect(QPoint(), t.rect.size()));
        std::expected<QImage, PlatformCaptureError> pixels = std::unexpected(unreadable());
        if (inPixmap.size() == part.size()) // the part lies within the window, as its coverage does
            pixels = m_grabber.grab(pixmap, inPixmap, it->opaque);
        xcb_free_pixmap(c, pixmap);
        xcb_flush(c);
        if (!pixels)
            return std::nullopt;
        it->image = std::move(*pixels);
        it->part = part;
        it->damaged = false;
    }
    return it->image;
}

void WindowComposer::releaseRedirections(KnownLayout& known, const QSet<xcb_window_t>& kept) {
    if (!known.redirector || known.redirected.isEmpty())
        return;
    xcb_connection_t* c = known.redirector->c;
    for (auto it = known.redirected.begin(); it != known.redirected.end();) {
        if (kept.contains(it.key())) {
            ++it;
            continue;
        }
        // A window gone meanwhile answers with an error, which nothing waits for.
        if (it->ours)
            xcb_composite_unredirect_window(c, it.key(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        xcb_damage_destroy(c, it->damage);
        it = known.redirected.erase(it);
    }
    xcb_flush(c);
}

std::expected<bool, PlatformCaptureError> WindowComposer::keepOnlyIncluded(QImage& image, const QRect& source,
                                                                           const ContentFilter& filter) {
    KnownLayout once;
    return keepOnlyIncluded(image, source, filter, once);
}

std::expected<bool, PlatformCaptureError> WindowComposer::keepOnlyIncluded(QImage& image, const QRect& source,
                                                                           const ContentFilter& filter,
                                                                           KnownLayout& known) {
    if (filter.includedWindowIDs.empty() || !m_x.isOpen() || !m_x.hasComposite)
        return false;
    if (!known.compositing)
        known.compositing = m_x.hasCompositingManager();
    if (!*known.compositing)
        return false;
    const auto included = [&](const TopLevel& t) {
        return std::find(filter.includedWindowIDs.begin(), filter.includedWindowIDs.end(), t.client) !=
                   filter.includedWindowIDs.end() ||
               std::find(filter.includedWindowIDs.begin(), filter.includedWindowIDs.end(), t.window) !=
                   filter.includedWindowIDs.end();
    };
    const std::vector<TopLevel>& tops = topLevels(known);
    if (std::none_of(tops.begin(), tops.end(), included))
        return std::unexpected(PlatformCaptureError{QStringLiteral("The recorded window no longer exists")});
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), Qt::black);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const TopLevel& t : tops) {
        const QRect part = t.rect.intersected(source);
        if (part.isEmpty() || !included(t))
            continue;
        if (auto pixels = pixmapImage(t.window, part, false, true))
            painter.drawImage(part.topLeft() - source.topLeft(), *pixels);
    }
    return true;
}

std::expected<QImage, PlatformCaptureError> WindowComposer::topLevelImage(xcb_window_t top,
                                                                          const QRect& rect) {
    bool covered = !m_x.rootBounds().contains(rect);
    bool above = false;
    for (const TopLevel& t : topLevels()) {
        if (t.window == top)
            above = true;
        else if (above && t.rect.intersects(rect))
            covered = true;
    }
    if (!covered)
        return m_grabber.grab(m_x.root(), rect, m_x.screen->root_depth == 24);
    return pixmapImage(top, rect, true, std::nullopt);
}

std::expected<QImage, PlatformCaptureError> WindowComposer::pixmapImage(xcb_window_t top, const QRect& rect,
                                                                        bool waitForRepaint,
                                                                        std::optional<bool> compositing) {
    if (!m_x.hasComposite)
        return std::unexpected(unreadable());
    xcb_connection_t* c = m_x.c;
    const auto geometryCookie = xcb_get_geometry(c, top);
    const auto translateCookie = xcb_translate_coordinates(c, top, m_x.root(), 0, 0);
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(c, translateCookie, nullptr));
    if (!g || !t)
        return std::unexpected(PlatformCaptureError{QStringLiteral("The window no longer exists")});
    // The pixmap holds the top-level's border too.
    const int border = g->border_width;
    const QPoint origin(t->dst_x - border, t->dst_y - border);
    const QRect inPixmap =
        rect.translated(-origin).intersected(QRect(0, 0, g->width + 2 * border, g->height + 2 * border));
    if (inPixmap.isEmpty())
        return std::unexpected(unreadable());
    const bool opaque = g->depth == 24;

    if (compositing ? *compositing : m_x.hasCompositingManager()) {
        // The compositor keeps every window redirected: name the pixmap it already has.
        const xcb_pixmap_t pixmap = xcb_generate_id(c);
        Reply<xcb_generic_error_t> err(
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, top, pixmap)));
        if (err)
            return std::unexpected(unreadable());
        auto image = m_grabber.grab(pixmap, inPixmap, opaque);
        xcb_free_pixmap(c, pixmap);
        xcb_flush(c);
        return image;
    }

    // No compositor: redirect this window alone, on a connection whose end undoes it.
    xcb_connection_t* own = xcb_connect(m_x.displayName.constData(), nullptr);
    if (!own || xcb_connection_has_error(own)) {
        if (own)
            xcb_disconnect(own);
        return std::unexpected(unreadable());
    }
    uint8_t damageEventBase = 0;
    xcb_damage_damage_t damage = 0;
    if (waitForRepaint && m_x.hasDamage) {
        Reply<xcb_damage_query_version_reply_t> v(
            xcb_damage_query_version_reply(own, xcb_damage_query_version(own, 1, 1), nullptr));
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(own, &xcb_damage_id);
        if (v && ext && ext->present) {
            damageEventBase = ext->first_event;
            damage = xcb_generate_id(own);
            xcb_damage_create(own, damage, top, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        }
    }
    Reply<xcb_generic_error_t> redirectError(xcb_request_check(
        own, xcb_composite_redirect_window_checked(own, top, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    std::expected<QImage, PlatformCaptureError> image = std::unexpected(unreadable());
    if (!redirectError) {
        // Covered parts were never drawn: the client repaints them into the new pixmap.
        if (damage)
            awaitRepaint(own, damageEventBase);
        const xcb_pixmap_t pixmap = xcb_generate_id(own);
        Reply<xcb_generic_error_t> err(
            xcb_request_check(own, xcb_composite_name_window_pixmap_checked(own, top, pixmap)));
        if (!err) {
            image = m_grabber.grab(pixmap, inPixmap,
                                   opaque); // pixmap ids are the server's, any connection reads them
            xcb_free_pixmap(own, pixmap);
        }
        xcb_composite_unredirect_window(own, top, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    }
    if (damage)
        xcb_damage_destroy(own, damage);
    xcb_flush(own);
    xcb_disconnect(own);
    return image;
}

} // namespace X11Capture
