#include "X11WindowComposer.h"

#include "Platform/X11/XcbEventWait.h"
#include "Platform/X11/XcbReply.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

namespace X11Capture {

namespace {

// How long a redirected window may take to repaint: the first damage, then a quiet spell.
constexpr int firstRepaintMs = 300;
constexpr int quietMs = 40;
constexpr int longestWaitMs = 600;

PlatformCaptureError unreadable() {
    return {QStringLiteral("The window's own pixels cannot be read")};
}

// Takes each event read, noting in `damaged` whether one reported damage.
auto notingDamage(uint8_t damageEventBase, bool& damaged) {
    return [damageEventBase, &damaged](xcb_generic_event_t* raw) {
        const XcbEvent e{raw};
        damaged = damaged || (e->response_type & 0x7f) == damageEventBase + XCB_DAMAGE_NOTIFY;
    };
}

// Waits for the window `damage` follows on `t`, just redirected, to repaint into its new pixmap:
// its first drawing, then until it has drawn nothing for `quietMs`. The damage reports once until
// it is taken out, so each report takes it out again.
void awaitRepaint(xcb_connection_t* t, uint8_t damageEventBase, xcb_damage_damage_t damage) {
    QElapsedTimer clock;
    clock.start();
    qint64 quietUntil = -1;
    bool damaged = false;
    XcbEventWait::await(t, notingDamage(damageEventBase, damaged), [&]() -> std::optional<qint64> {
        if (std::exchange(damaged, false)) {
            quietUntil = clock.elapsed() + quietMs;
            xcb_damage_subtract(t, damage, XCB_NONE, XCB_NONE);
            xcb_flush(t);
        }
        const qint64 until = quietUntil >= 0 ? std::min<qint64>(quietUntil, longestWaitMs) : firstRepaintMs;
        const qint64 left = until - clock.elapsed();
        return left > 0 ? std::optional(left) : std::nullopt;
    });
}

// Waits until what the window `damage` follows on `t` drew since it was last taken out covers
// `wanted` (window coordinates), or until it drew and then nothing for `quietMs` (a client repaints
// what it shows in one go, a terminal only its text), at most `firstRepaintMs`: a window asked to
// repaint a part, however often it draws elsewhere meanwhile. What it draws later is read at the
// next frame.
void awaitRepaintOf(xcb_connection_t* t, uint8_t damageEventBase, xcb_damage_damage_t damage,
                    xcb_xfixes_region_t region, const QRegion& wanted) {
    QElapsedTimer clock;
    clock.start();
    QRegion drawn;
    qint64 quietUntil = -1;
    bool damaged = false;
    XcbEventWait::await(t, notingDamage(damageEventBase, damaged), [&]() -> std::optional<qint64> {
        if (std::exchange(damaged, false)) {
            xcb_damage_subtract(t, damage, XCB_NONE, region);
            Reply<xcb_xfixes_fetch_region_reply_t> r(
                xcb_xfixes_fetch_region_reply(t, xcb_xfixes_fetch_region(t, region), nullptr));
            QRegion now;
            if (r) {
                const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(r.get());
                for (int i = 0; i < xcb_xfixes_fetch_region_rectangles_length(r.get()); ++i)
                    now += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
            }
            if (!now.isEmpty()) {
                drawn += now;
                if ((wanted - drawn).isEmpty())
                    return std::nullopt;
                quietUntil = clock.elapsed() + quietMs;
            }
        }
        const qint64 until = quietUntil >= 0 ? std::min<qint64>(quietUntil, firstRepaintMs) : firstRepaintMs;
        const qint64 left = until - clock.elapsed();
        return left > 0 ? std::optional(left) : std::nullopt;
    });
}

// Clears `part` (root coordinates) in `top` and every window inside it, with exposures: each
// repaints what it shows there. A copy of the screen is in a new pixmap there, ours included.
void clearForRepaint(xcb_connection_t* c, xcb_window_t root, xcb_window_t top, const QRect& part) {
    std::vector<xcb_window_t> windows{top};
    for (size_t level = 0, from = 0; level < 16 && from < windows.size(); ++level) {
        const size_t to = windows.size();
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (size_t i = from; i < to; ++i)
            cookies.push_back(xcb_query_tree(c, windows[i]));
        for (xcb_query_tree_cookie_t cookie : cookies)
            if (Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, cookie, nullptr)}) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                windows.insert(windows.end(), children,
                               children + xcb_query_tree_children_length(tree.get()));
            }
        from = to;
    }
    std::vector<xcb_translate_coordinates_cookie_t> at;
    at.reserve(windows.size());
    for (xcb_window_t w : windows)
        at.push_back(xcb_translate_coordinates(c, w, root, 0, 0));
    for (size_t i = 0; i < windows.size(); ++i)
        if (Reply<xcb_translate_coordinates_reply_t> p{xcb_translate_coordinates_reply(c, at[i], nullptr)}) {
            const QRect inWindow = part.translated(-p->dst_x, -p->dst_y);
            // An input-only window answers with an error, which nothing waits for.
            xcb_clear_area(c, 1, windows[i], int16_t(inWindow.x()), int16_t(inWindow.y()),
                           uint16_t(inWindow.width()), uint16_t(inWindow.height()));
        }
}

// Copies `rects` (coordinates of `to`) from `from`, which starts at `fromOrigin` of them.
void copyRects(QImage& to, const QImage& from, const QPoint& fromOrigin, const QRegion& rects) {
    if (to.depth() != 32 || from.depth() != 32) {
        QPainter painter(&to);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setClipRegion(rects);
        painter.drawImage(fromOrigin, from);
        return;
    }
    const QRect inside = to.rect() & QRect(fromOrigin, from.size());
    for (const QRect& rect : rects) {
        const QRect r = rect & inside;
        if (r.isEmpty())
            continue;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(to.scanLine(y) + size_t(r.x()) * 4,
                        from.constScanLine(y - fromOrigin.y()) + size_t(r.x() - fromOrigin.x()) * 4,
                        size_t(r.width()) * 4);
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
        // Only the part asked for is read, in one go: a small window left out costs its own area.
        const QRect pixmapRect(0, 0, g->width, g->height);
        for (const QRect& r : area)
            painter.fillRect(r.translated(-origin), Qt::black);
        const QRect part = area.boundingRect().intersected(pixmapRect);
        if (part.isEmpty())
            continue;
        if (auto pixels = m_grabber.grab(ids[0], part, true)) {
            painter.save();
            painter.setClipRegion(area.translated(-origin), Qt::IntersectClip);
            painter.drawImage(part.topLeft() - origin, *pixels);
            painter.restore();
            return true;
        }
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
    excludedLayout(source, filter, known);
    if (known.shown.isEmpty())
        releaseRedirections(known, {});
    else
        composeOut(image, source, topLevels(known), known);
}

bool WindowComposer::holdServerForFrame(const QRect& source, const ContentFilter& filter,
                                        KnownLayout& known) {
    if (known.held || !filter.excludesAnything() || !m_x.isOpen())
        return false;
    excludedLayout(source, filter, known);
    if (known.shown.isEmpty())
        return false;
    const bool compositing = known.compositing ? *known.compositing : m_x.hasCompositingManager();
    if (compositing)
        return false; // the screen shows what the manager painted last, not what the pixmaps hold
    known.beneathOnly = true;
    // Everything that asks the redirector's connection comes before the hold, under which only
    // this one is served.
    const auto windows = followBeneath(topLevels(known), known, false);
    if (windows.empty())
        return false;
    for (const auto& [t, r] : windows)
        if (!namePixmap(*known.redirector, *t, *r))
            return false;
    // Sent with the root's read that follows: from then on the server answers only us, and it
    // brings what the windows drew onto the screen before it reads it.
    xcb_grab_server(m_x.c);
    known.held = true;
    return true;
}

void WindowComposer::releaseServer(KnownLayout& known) {
    if (!std::exchange(known.held, false))
        return;
    xcb_ungrab_server(m_x.c);
    xcb_flush(m_x.c);
}

void WindowComposer::excludedLayout(const QRect& source, const ContentFilter& filter, KnownLayout& known) {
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
        // A window beneath ours is composed wherever it shows, from the same read: what its
        // pixmap has beneath ours and what the screen shows of it beside must be one moment, and
        // the screen follows the pixmap only a little later.
        QRegion composedArea = known.shown, aboveKept;
        for (size_t i = tops.size(); !known.shown.isEmpty() && i-- > 0;) {
            if (known.excluded[i] || !tops[i].rect.intersects(source))
                continue;
            if (known.covered[i].intersects(known.shown))
                composedArea += (known.covered[i] - aboveKept) & QRegion(source);
            aboveKept += known.covered[i];
        }
        known.composedArea = composedArea;
        known.bareRoot = bare - above;
        known.rootColourRead = false;
        known.reshaped.clear();
        known.excludedFor = known.builtFor;
        known.source = source;
        known.excludedProcesses = filter.excludedProcessIDs;
        known.excepted = filter.exceptingWindowIDs;
        known.excludedWindows = filter.excludedWindowIDs;
    }
}

void WindowComposer::composeOut(QImage& image, const QRect& source, const std::vector<TopLevel>& tops,
                                KnownLayout& known) {
    const QPoint origin = source.topLeft();
    const bool compositing = known.compositing ? *known.compositing : m_x.hasCompositingManager();
    if (!known.held)
        known.beneathOnly = false;
    std::vector<QRegion> through;
    const auto windows = followBeneath(tops, known, compositing, &through);
    QRegion dirty = readDamage(known, windows);

    // Under a hold the screen beside ours is the moment the pixmaps hold: only what lies beneath
    // ours is composed. Otherwise wherever the windows beneath show.
    const QRegion& area = known.beneathOnly ? known.shown : known.composedArea;
    const QRect bounds = area.boundingRect();
    if (known.composedFor != known.excludedFor || known.composedBeneathOnly != known.beneathOnly ||
        known.composed.size() != bounds.size()) {
        known.background = QImage(bounds.size(), QImage::Format_RGB32);
        known.background.fill(Qt::black);
        QPainter painter(&known.background);
        if (!paintRootBackground(painter, known.shown, bounds.topLeft(), known))
            painter.fillRect(known.background.rect(), Qt::black);
        painter.end();
        known.composed = QImage(bounds.size(), QImage::Format_RGB32);
        known.composedFor = known.excludedFor;
        known.composedBeneathOnly = known.beneathOnly;
        dirty = area;
    }
    dirty &= area;
    if (!dirty.isEmpty()) {
        // Only where a window drew: the background, then the kept windows bottom to top.
        const QRegion inComposed = dirty.translated(-bounds.topLeft());
        copyRects(known.composed, known.background, QPoint(), inComposed);
        QPainter painter(&known.composed);
        for (size_t k = 0; k < windows.size(); ++k) {
            const KnownLayout::Redirected& r = *windows[k].second;
            const QRegion part = through[k] & dirty;
            if (r.image.isNull() || part.isEmpty())
                continue;
            if (r.opaque) {
                copyRects(known.composed, r.image, r.part.topLeft() - bounds.topLeft(),
                          part.translated(-bounds.topLeft()));
                continue;
            }
            painter.setClipRegion(part.translated(-bounds.topLeft()));
            painter.drawImage(r.part.topLeft() - bounds.topLeft(), r.image);
        }
    }
    // Beneath ours every frame; beside it only where the windows drew lately, since elsewhere the
    // screen shows what their pixmaps hold.
    QRegion copied = known.shown;
    if (!known.beneathOnly)
        for (const auto& [t, r] : windows)
            copied += r->recentlyDrawn & area;
    copyRects(image, known.composed, bounds.topLeft() - origin, copied.translated(-origin));
}

std::vector<std::pair<const WindowComposer::TopLevel*, WindowComposer::KnownLayout::Redirected*>>
WindowComposer::followBeneath(const std::vector<TopLevel>& tops, KnownLayout& known, bool compositing,
                              std::vector<QRegion>* through) {
    if (!known.held && known.followedUnderCompositing != compositing) {
        releaseRedirections(known, {}); // a compositing manager started or stopped
        known.followedUnderCompositing = compositing;
        known.composedFor = ~0ull;
    }
    // Each kept window below is read only where it shows through. Followed first, all of them: the
    // table of the followed moves its entries as it grows or shrinks. Under a hold none is
    // followed anew (that asks the server on the redirector's connection): they all were before it.
    const QRegion& area = known.beneathOnly ? known.shown : known.composedArea;
    std::vector<size_t> kept;
    QSet<xcb_window_t> beneath;
    for (size_t i = 0; i < tops.size(); ++i) {
        if (known.excluded[i])
            continue;
        const QRegion underOurs = known.shown & known.covered[i];
        if (underOurs.isEmpty())
            continue;
        QRegion shows = area & known.covered[i];
        beneath.insert(tops[i].window);
        if (known.held && !known.redirected.contains(tops[i].window))
            continue;
        if (redirectedWindow(known, tops[i], shows.boundingRect(), underOurs.boundingRect(), compositing)) {
            kept.push_back(i);
            if (through)
                through->push_back(std::move(shows));
        }
    }
    if (!known.held)
        releaseRedirections(known, beneath);
    std::vector<std::pair<const TopLevel*, KnownLayout::Redirected*>> windows;
    windows.reserve(kept.size());
    for (size_t i : kept)
        windows.emplace_back(&tops[i], &*known.redirected.find(tops[i].window));
    return windows;
}

bool WindowComposer::namePixmap(Connection& x, const TopLevel& t, KnownLayout::Redirected& r) {
    if (r.pixmap && r.pixmapFor == t.rect)
        return true;
    xcb_connection_t* c = x.c;
    if (r.pixmap)
        xcb_free_pixmap(c, r.pixmap);
    r.pixmap = xcb_generate_id(c);
    Reply<xcb_generic_error_t> err(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, t.window, r.pixmap)));
    if (err) {
        r.pixmap = 0;
        return false;
    }
    r.pixmapFor = t.rect;
    return true;
}

bool WindowComposer::redirectedWindow(KnownLayout& known, const TopLevel& t, const QRect& part,
                                      const QRect& underOurs, bool compositing) {
    if (!m_x.hasComposite || !m_x.hasDamage || !m_x.hasXfixes)
        return false;
    if (!known.redirector) {
        std::shared_ptr<Connection> x(new Connection, [](Connection* own) {
            own->close();
            delete own;
        });
        x->open(m_x.displayName);
        if (!x->isOpen() || !x->hasComposite || !x->hasDamage || !x->hasXfixes)
            return false;
        known.redirectorDamageEvent = xcb_get_extension_data(x->c, &xcb_damage_id)->first_event;
        known.redirector = std::move(x);
    }
    xcb_connection_t* c = known.redirector->c;
    auto it = known.redirected.find(t.window);
    if (it == known.redirected.end()) {
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, t.window), nullptr));
        if (!g)
            return false;
        KnownLayout::Redirected r;
        r.opaque = g->depth == 24;
        r.ours = !compositing; // a compositing manager keeps it redirected and painted itself
        r.damage = xcb_generate_id(c);
        xcb_damage_create(c, r.damage, t.window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        r.region = xcb_generate_id(c);
        xcb_xfixes_create_region(c, r.region, 0, nullptr);
        if (r.ours) {
            Reply<xcb_generic_error_t> redirectError(xcb_request_check(
                c, xcb_composite_redirect_window_checked(c, t.window, XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
            if (redirectError) {
                xcb_damage_destroy(c, r.damage);
                xcb_xfixes_destroy_region(c, r.region);
                xcb_flush(c);
                return false;
            }
            // The new pixmap starts as a copy of the screen, our windows over it included (nor
            // does the damage tell of that copy): the window and those inside it are asked to
            // paint that part anew, only there: the rest of the copy is right, and a client that
            // clears before it paints would flash on the screen there. The clearing itself takes
            // ours away where a window has a background; what the client draws late is read at
            // the next frame, its damage followed from here on.
            xcb_damage_subtract(c, r.damage, XCB_NONE, XCB_NONE);
            clearForRepaint(c, m_x.root(), t.window, underOurs);
            // What the clearing painted (a window's background) is no repaint of its client: taken
            // out in the same go, before the client has seen its exposures.
            xcb_damage_subtract(c, r.damage, XCB_NONE, XCB_NONE);
            xcb_flush(c);
            const QRect inWindow = underOurs.translated(-t.rect.topLeft() - QPoint(t.border, t.border)) &
                                   QRect(QPoint(), t.rect.size() - QSize(2 * t.border, 2 * t.border));
            awaitRepaintOf(c, known.redirectorDamageEvent, r.damage, r.region, inWindow);
        }
        // Its damage so far is everything: the first read takes the whole part.
        xcb_damage_subtract(c, r.damage, XCB_NONE, XCB_NONE);
        it = known.redirected.insert(t.window, r);
    }
    // Read again whole when the part changed, or the window moved or took another size.
    if (it->part != part || (it->pixmap && it->pixmapFor != t.rect))
        it->image = QImage();
    it->part = part;
    return true;
}

QRegion
WindowComposer::readDamage(KnownLayout& known,
                           const std::vector<std::pair<const TopLevel*, KnownLayout::Redirected*>>& windows) {
    QRegion changed;
    if (!known.redirector || windows.empty())
        return changed;
    // The reports themselves say nothing the regions do not.
    while (const XcbEvent e{xcb_poll_for_event(known.redirector->c)}) {
    }
    // Under a hold only the holder's connection is served; damage and regions are the server's,
    // any connection takes them out.
    xcb_connection_t* c = known.held ? m_x.c : known.redirector->c;
    // All damage taken out and asked for at once: one round trip for every window, which also
    // brings whatever each drew up to now, whatever of it was not yet reported.
    std::vector<xcb_xfixes_fetch_region_cookie_t> asked;
    for (const auto& [t, r] : windows) {
        xcb_damage_subtract(c, r->damage, XCB_NONE, r->region);
        asked.push_back(xcb_xfixes_fetch_region(c, r->region));
    }
    for (size_t k = 0; k < windows.size(); ++k) {
        const TopLevel& t = *windows[k].first;
        KnownLayout::Redirected& r = *windows[k].second;
        Reply<xcb_xfixes_fetch_region_reply_t> region(xcb_xfixes_fetch_region_reply(c, asked[k], nullptr));
        QRegion drew;
        if (r.image.isNull() || !region) {
            drew = r.part;
        } else {
            // Window coordinates, whose origin lies inside the border.
            const QPoint at = t.rect.topLeft() + QPoint(t.border, t.border);
            const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(region.get());
            for (int i = 0; i < xcb_xfixes_fetch_region_rectangles_length(region.get()); ++i)
                drew += QRect(at.x() + rects[i].x, at.y() + rects[i].y, rects[i].width, rects[i].height);
            drew &= r.part;
        }
        r.drawn[2] = std::exchange(r.drawn[1], std::exchange(r.drawn[0], drew));
        r.recentlyDrawn = r.drawn[0] + r.drawn[1] + r.drawn[2];
        if (drew.isEmpty())
            continue;
        if (known.held ? !r.pixmap || r.pixmapFor != t.rect : !namePixmap(*known.redirector, t, r))
            continue;
        // One read a window: what it drew, as one rectangle. The pixmap holds the top-level's
        // border too; its ids are the server's, any connection reads them.
        const QRect rect = r.image.isNull() ? r.part : drew.boundingRect();
        const QRect inPixmap = rect.translated(-t.rect.topLeft());
        if (!QRect(QPoint(), t.rect.size()).contains(inPixmap))
            continue; // the part lies within the window, as its coverage does
        // Its segment stays for the next frame's read, which is no larger than the part. An
        // opaque window's pixels go straight into what was read of it: their padding is never read.
        const size_t keep = size_t(r.part.width()) * r.part.height() * 4;
        bool read = false;
        if (r.opaque && r.image.size() == r.part.size()) {
            read = m_grabber.grabInto(r.pixmap, inPixmap, r.image, rect.topLeft() - r.part.topLeft(), keep);
        } else if (auto pixels = m_grabber.grab(r.pixmap, inPixmap, r.opaque, keep)) {
            read = true;
            if (r.image.isNull())
                r.image = std::move(*pixels);
            else
                copyRects(r.image, *pixels, rect.topLeft() - r.part.topLeft(),
                          drew.translated(-r.part.topLeft()));
        }
        if (!read) {
            // Renamed at the next read: the window may have a new pixmap (mapped again).
            xcb_free_pixmap(known.redirector->c, r.pixmap);
            r.pixmap = 0;
            continue;
        }
        changed += drew;
    }
    xcb_flush(c);
    return changed;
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
        xcb_xfixes_destroy_region(c, it->region);
        if (it->pixmap)
            xcb_free_pixmap(c, it->pixmap);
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
    // What the screen shows of it is the window itself only without a compositor: one draws its
    // frames when it gets the time, and may still show the last frame of a window that has gone
    // (KWin: our overlay's dim and outline over the window picked through it).
    if (!covered && !m_x.hasCompositingManager())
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
            awaitRepaint(own, damageEventBase, damage);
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
