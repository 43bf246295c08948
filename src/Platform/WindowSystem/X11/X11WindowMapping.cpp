// The X11 window-system functions on mapping: where windows are viewable, waiting until they are
// mapped or unmapped (with their frames), and watching an area until what covered it has gone.
#include "Platform/WindowSystem/WindowSystem.h"

#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbEventWait.h"
#include "Platform/X11/XcbProperties.h"
#include "Platform/X11/XcbReply.h"
#include "X11WindowSystemShared.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>
#include <xcb/damage.h>
#include <xcb/res.h>

namespace {

using X11WindowSystemShared::atom;
using X11WindowSystemShared::connection;

} // namespace

bool X11WindowSystemShared::awaitWindows(const std::vector<xcb_window_t>& windows,
                                         const std::function<bool()>& done, int timeoutMs) {
    if (done())
        return true;
    // Told on a connection of its own, whose events Qt's event thread does not take.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return done();
    }
    // The root's children too: a restack among them is told there.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (xcb_window_t w : windows) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
                              (w == root ? XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : 0);
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
    }
    // In place before it asks again: what changed meanwhile is told from here on.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QElapsedTimer clock;
    clock.start();
    bool told = false, over = done();
    XcbEventWait::await(
        c,
        [&](xcb_generic_event_t* e) {
            told = true;
            std::free(e);
        },
        [&]() -> std::optional<qint64> {
            if (std::exchange(told, false))
                over = done();
            const qint64 left = timeoutMs - clock.elapsed();
            if (over || left <= 0)
                return std::nullopt;
            return left;
        });
    xcb_disconnect(c);
    return over;
}

namespace WindowSystem {

namespace {

// One refresh of the fastest screen, 60 Hz where the server names no rate.
unsigned long oneFrameMs() {
    double hz = 0;
    for (QScreen* screen : QGuiApplication::screens())
        hz = std::max(hz, screen->refreshRate());
    return hz >= 20 ? static_cast<unsigned long>(std::ceil(1000.0 / hz)) : 17;
}

} // namespace

std::vector<std::optional<QRect>> viewableRootGeometries(const QList<QWidget*>& windows) {
    xcb_connection_t* c = connection(nullptr);
    const xcb_screen_t* screen = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
    if (!screen)
        return {};
    // Every request first and the replies after: two round trips for all of them.
    std::vector<xcb_window_t> ids;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    for (QWidget* w : windows) {
        ids.push_back(w && w->internalWinId() ? xcb_window_t(w->internalWinId())
                                              : xcb_window_t(XCB_WINDOW_NONE));
        attributes.push_back(xcb_get_window_attributes(c, ids.back()));
    }
    std::vector<std::optional<QRect>> shown(size_t(windows.size()));
    std::vector<std::pair<xcb_get_geometry_cookie_t, xcb_translate_coordinates_cookie_t>> places;
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto reply = xcbReply(xcb_get_window_attributes_reply, c, attributes[i]);
        const bool viewable =
            ids[i] != XCB_WINDOW_NONE && reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        places.emplace_back(viewable ? xcb_get_geometry(c, ids[i]) : xcb_get_geometry_cookie_t{0},
                            viewable ? xcb_translate_coordinates(c, ids[i], screen->root, 0, 0)
                                     : xcb_translate_coordinates_cookie_t{0});
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (!places[i].first.sequence)
            continue;
        const auto geometry = xcbReply(xcb_get_geometry_reply, c, places[i].first);
        const auto origin = xcbReply(xcb_translate_coordinates_reply, c, places[i].second);
        if (geometry && origin)
            shown[i] = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }
    return shown;
}

bool waitUntilUnmapped(const QList<QWidget*>& windows, int timeoutMs) {
    return waitUntilUnmapped(windows, {}, timeoutMs);
}

QList<QWidget*> mappedWindows(const QList<QWidget*>& windows, int timeoutMs) {
    xcb_connection_t* c = connection(nullptr);
    if (!c)
        return windows;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    const xcb_atom_t netState = atom(c, "_NET_WM_STATE");
    const xcb_atom_t hiddenState = atom(c, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t desktop = atom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t currentDesktop = atom(c, "_NET_CURRENT_DESKTOP");
    constexpr uint32_t iconicState = 3;
    constexpr uint32_t everyDesktop = 0xffffffff;
    // A window without a native one has nothing on the screen.
    QList<QWidget*> native;
    std::vector<xcb_window_t> ids;
    for (QWidget* w : windows)
        if (w && w->internalWinId()) {
            native.append(w);
            ids.push_back(xcb_window_t(w->internalWinId()));
        }
    QList<QWidget*> mapped;
    const auto read = [&] {
        // Every request first and the replies after: one round trip for all of them.
        const auto current = xcb_get_property(c, 0, root, currentDesktop, XCB_ATOM_CARDINAL, 0, 1);
        struct Asked {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t wmState, netState, desktop;
        };
        std::vector<Asked> asked;
        asked.reserve(ids.size());
        for (xcb_window_t id : ids)
            asked.push_back({xcb_get_window_attributes(c, id),
                             xcb_get_property(c, 0, id, wmState, wmState, 0, 1),
                             xcb_get_property(c, 0, id, netState, XCB_ATOM_ATOM, 0, 1024),
                             xcb_get_property(c, 0, id, desktop, XCB_ATOM_CARDINAL, 0, 1)});
        const auto first32 = [](const auto& reply) -> std::optional<uint32_t> {
            if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
                return std::nullopt;
            return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        };
        const std::optional<uint32_t> shownDesktop = first32(xcbReply(xcb_get_property_reply, c, current));
        mapped.clear();
        bool pending = false;
        for (qsizetype i = 0; i < native.size(); ++i) {
            const Asked& a = asked[size_t(i)];
            const auto attributes = xcbReply(xcb_get_window_attributes_reply, c, a.attributes);
            const auto state = xcbReply(xcb_get_property_reply, c, a.wmState);
            const auto net = xcbReply(xcb_get_property_reply, c, a.netState);
            const auto on = first32(xcbReply(xcb_get_property_reply, c, a.desktop));
            if (!attributes)
                continue;
            if (attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
                pending = pending || first32(state) != iconicState;
                continue;
            }
            // Mapped, but kept off the screen by the manager (mutter maps a minimised window, KWin
            // one on another workspace): not in any picture, and left as it is.
            if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (net && net->format == 32) {
                const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(net.get()));
                const int n = xcb_get_property_value_length(net.get()) / 4;
                if (std::find(atoms, atoms + n, hiddenState) != atoms + n)
                    continue;
            }
            if (on && shownDesktop && *on != everyDesktop && *on != *shownDesktop)
                continue;
            mapped.append(native[i]);
        }
        return !pending;
    };
    X11WindowSystemShared::awaitWindows(ids, read, timeoutMs);
    return mapped;
}

bool isUnderPointer(QWidget* window) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->internalWinId())
        return true;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto pointer = xcbReply(xcb_query_pointer_reply, c, xcb_query_pointer(c, root));
    if (!pointer)
        return true;
    const std::vector<quint32> frames = frameWindows({window});
    const xcb_window_t top =
        frames.empty() ? xcb_window_t(window->internalWinId()) : xcb_window_t(frames.front());
    return pointer->child == top;
}

std::vector<quint32> frameWindows(const QList<QWidget*>& windows) {
    std::vector<quint32> frames;
    xcb_connection_t* c = connection(nullptr);
    if (!c)
        return frames;
    for (QWidget* w : windows) {
        if (!w || !w->windowHandle() || !w->internalWinId())
            continue;
        const xcb_window_t client = xcb_window_t(w->internalWinId());
        xcb_window_t current = client;
        for (int guard = 0; guard < 64; ++guard) {
            const auto tree = xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, current));
            const bool top = !tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE;
            const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
            if (top)
                break;
            current = parent;
        }
        if (current != client)
            frames.push_back(current);
    }
    return frames;
}

bool waitUntilUnmapped(const QList<QWidget*>& windows, const std::vector<quint32>& frames, int timeoutMs) {
    xcb_connection_t* c = connection(nullptr);
    if (!c)
        return true;
    std::vector<xcb_window_t> ids;
    for (QWidget* w : windows)
        if (w && w->windowHandle() && w->internalWinId())
            ids.push_back(xcb_window_t(w->internalWinId()));
    for (quint32 frame : frames)
        ids.push_back(xcb_window_t(frame));
    xcb_flush(c);
    const bool gone = X11WindowSystemShared::awaitWindows(
        ids,
        [&] {
            std::vector<xcb_get_window_attributes_cookie_t> asked;
            asked.reserve(ids.size());
            for (xcb_window_t id : ids)
                asked.push_back(xcb_get_window_attributes(c, id));
            bool viewable = false;
            for (const auto& cookie : asked)
                if (const auto reply = xcbReply(xcb_get_window_attributes_reply, c, cookie))
                    viewable = viewable || reply->map_state == XCB_MAP_STATE_VIEWABLE;
            return !viewable;
        },
        timeoutMs);
    // The server has taken them off; what was beneath shows once a compositor has drawn its next
    // frame, or the clients below have repainted what was uncovered. Only without DAMAGE.
    if (gone && !ids.empty())
        QThread::msleep(oneFrameMs());
    return gone;
}

namespace {

// What a compositing manager did with the last wait that saw it: a compositor drawing its frames
// on the root (xcompmgr) is waited for, however late a loaded machine lets it draw; one drawing
// on an overlay window (picom, a desktop's own) is never seen drawing there, and after one wait
// that saw nothing it is not waited for again.
struct SeenCompositor {
    xcb_window_t owner = XCB_WINDOW_NONE; // its selection's window
    bool drawsOnRoot = true;
};
SeenCompositor& seenCompositor() {
    static SeenCompositor seen;
    return seen;
}

// The root's pixels at `points`, in one round trip; a point not read keeps its value.
void readRootPixels(xcb_connection_t* c, std::vector<std::pair<QPoint, uint32_t>>& points) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<xcb_get_image_cookie_t> asked;
    asked.reserve(points.size());
    for (const auto& [at, value] : points)
        asked.push_back(
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0U));
    for (size_t i = 0; i < points.size(); ++i)
        if (const auto image = xcbReply(xcb_get_image_reply, c, asked[i]);
            image && xcb_get_image_data_length(image.get()) >= 4)
            std::memcpy(&points[i].second, xcb_get_image_data(image.get()), 4);
}

// How many pixmaps the client `base` holds; absent without the X-Resource extension's answer.
std::optional<uint32_t> pixmapsHeld(xcb_connection_t* c, uint32_t base) {
    const auto reply =
        xcbReply(xcb_res_query_client_resources_reply, c, xcb_res_query_client_resources(c, base));
    if (!reply)
        return std::nullopt;
    uint32_t count = 0;
    for (auto it = xcb_res_query_client_resources_types_iterator(reply.get()); it.rem; xcb_res_type_next(&it))
        if (it.data->resource_type == XCB_ATOM_PIXMAP)
            count += it.data->count;
    return count;
}

// The resource base of the client that made `window`, or 0.
uint32_t clientOf(xcb_connection_t* c, xcb_window_t window) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_res_id);
    if (!ext || !ext->present)
        return 0;
    const auto clients = xcbReply(xcb_res_query_clients_reply, c, xcb_res_query_clients(c));
    if (!clients)
        return 0;
    for (auto it = xcb_res_query_clients_clients_iterator(clients.get()); it.rem; xcb_res_client_next(&it))
        if ((window & ~it.data->resource_mask) == it.data->resource_base)
            return it.data->resource_base;
    return 0;
}

// Whether the compositing manager whose selection `owner` holds is the window manager too and says
// it draws windows with the opacity they ask for (_NET_WM_WINDOW_OPACITY): mutter and KWin.
bool drawsAskedOpacity(xcb_connection_t* c, xcb_window_t root, xcb_window_t owner) {
    const xcb_atom_t opacity = atom(c, "_NET_WM_WINDOW_OPACITY");
    const std::vector<uint32_t> supported =
        XcbProperties::values32(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (opacity == XCB_ATOM_NONE || std::find(supported.begin(), supported.end(), opacity) == supported.end())
        return false;
    const std::vector<uint32_t> check =
        XcbProperties::values32(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    if (check.empty())
        return false;
    const uint32_t manager = clientOf(c, check.front());
    return manager != 0 && manager == clientOf(c, owner);
}

} // namespace

struct UncoverWatch::Private {
    xcb_connection_t* c = nullptr;
    xcb_damage_damage_t damage = XCB_NONE;
    xcb_window_t compositor = XCB_WINDOW_NONE; // the compositing manager's selection owner, if any
    uint8_t firstEvent = 0;
    QRegion covered;                                  // root pixels our windows and their frames show
    std::vector<xcb_window_t> watched;                // our windows and their frames, until each is unmapped
    std::vector<std::pair<xcb_window_t, QRect>> tops; // the root's children of ours shown, and where
    std::vector<std::pair<QPoint, uint32_t>> samples; // root pixels of ours, as shown before the unmaps
    xcb_atom_t skipCloseAnimation = XCB_ATOM_NONE;
    std::vector<xcb_window_t> unanimated; // our windows that asked for no close animation
    // Our windows made fully transparent before the unmaps, with the opacity the toolkit asks for
    // each (none when opaque): a compositor that draws the asked opacity shows none of them from
    // its next frame, whatever it animates after (mutter shrinks an unmapped window for a tenth of
    // a second). Taken from the toolkit, not the server: a watch begun while another lasts would
    // read the other's transparency.
    xcb_atom_t opacity = XCB_ATOM_NONE;
    std::vector<std::pair<xcb_window_t, std::optional<uint32_t>>> transparent;
    bool handedOver = false; // their opacity is the caller's to give back
    // KWin draws the windows' title bars itself, and what ours covered of one for long may come a
    // frame after the rest (black in the first).
    bool titleBarsLate = false;
    UncoverEnding ending;

    // A compositor keeps the picture of each window it draws in a pixmap of its own, and paints a
    // window it unmapped from it until its close animation ends: then it frees it. Its client, and
    // how many pixmaps it holds once it has let go of ours; 0 when that is not known.
    uint32_t compositorClient = 0;
    uint32_t picturesLeft = 0;
    ~Private() {
        if (!c)
            return;
        if (damage != XCB_NONE)
            xcb_damage_destroy(c, damage);
        // A person closing one of them later sees the manager's animation as for any window.
        for (xcb_window_t w : unanimated)
            xcb_delete_property(c, w, skipCloseAnimation);
        // Gone from the screen by now, they come back as they asked to be drawn.
        for (const auto& [w, asked] : handedOver ? decltype(transparent){} : transparent)
            if (asked)
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, opacity, XCB_ATOM_CARDINAL, 32, 1, &*asked);
            else
                xcb_delete_property(c, w, opacity);
        // Carried out before the connection goes: the server may drop what a client that has
        // hung up left unread.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
};

UncoverWatch::UncoverWatch(std::unique_ptr<Private> p) : d(std::move(p)) {}
UncoverWatch::~UncoverWatch() = default;

void restoreOpacity(QWidget* window) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->internalWinId())
        return;
    const auto w = xcb_window_t(window->internalWinId());
    const xcb_atom_t opacity = atom(c, "_NET_WM_WINDOW_OPACITY");
    // As the toolkit writes it.
    const qreal asked = std::clamp(window->windowOpacity(), qreal(0), qreal(1));
    if (asked >= 1) {
        xcb_delete_property(c, w, opacity);
    } else {
        const auto value = uint32_t(std::llround(asked * 0xffffffffU));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, opacity, XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    xcb_flush(c);
}

bool UncoverWatch::leavesThemMapped() const {
    return !d->transparent.empty();
}

UncoverEnding UncoverWatch::ending() const {
    return d->ending;
}

void UncoverWatch::handOverTransparency() {
    d->handedOver = true;
}

std::unique_ptr<UncoverWatch> UncoverWatch::begin(const QList<QWidget*>& windows) {
    if (!connection(nullptr))
        return nullptr;
    auto p = std::make_unique<Private>();
    // A connection of our own, whose events Qt's event thread does not take.
    p->c = xcb_connect(nullptr, nullptr);
    xcb_connection_t* c = p->c;
    if (xcb_connection_has_error(c))
        return nullptr;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!ext || !ext->present)
        return nullptr;
    p->firstEvent = ext->first_event;
    if (!xcbReply(xcb_damage_query_version_reply, c, xcb_damage_query_version(c, 1, 1)))
        return nullptr;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t selection = atom(c, "_NET_WM_CM_S0");
    const auto compositor = selection == XCB_ATOM_NONE ? xcb_get_selection_owner_cookie_t{0}
                                                       : xcb_get_selection_owner(c, selection);

    // Each request below goes out for every window at once and its answers are read after: one
    // round trip per step, whatever the number of windows.
    std::vector<xcb_window_t> clients;
    std::vector<qreal> opacities; // each one's, as the toolkit asks the manager for it
    for (QWidget* w : windows)
        if (w && w->isVisible() && w->windowHandle() && w->internalWinId()) {
            clients.push_back(xcb_window_t(w->internalWinId()));
            opacities.push_back(w->windowOpacity());
        }
    // The root's children that hold them: the window manager's frames (a level or two up).
    std::vector<xcb_window_t> tops = clients;
    for (int depth = 0; depth < 4; ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(tops.size());
        for (xcb_window_t w : tops)
            cookies.push_back(xcb_query_tree(c, w));
        bool climbed = false;
        for (size_t i = 0; i < tops.size(); ++i) {
            const auto tree = xcbReply(xcb_query_tree_reply, c, cookies[i]);
            if (tree && tree->parent != root && tree->parent != XCB_WINDOW_NONE) {
                tops[i] = tree->parent;
                climbed = true;
            }
        }
        if (!climbed)
            break;
    }
    // Only what is on screen now, and as it stands: its rectangle less the windows above it.
    std::vector<xcb_get_window_attributes_cookie_t> states;
    std::vector<xcb_get_geometry_cookie_t> shapes;
    for (xcb_window_t w : tops) {
        states.push_back(xcb_get_window_attributes(c, w));
        shapes.push_back(xcb_get_geometry(c, w));
    }
    const auto stacking = xcb_query_tree(c, root);
    std::vector<xcb_window_t> children;
    if (const auto tree = xcbReply(xcb_query_tree_reply, c, stacking)) {
        const xcb_window_t* list = xcb_query_tree_children(tree.get());
        children.assign(list, list + xcb_query_tree_children_length(tree.get()));
    }
    // Each shown one's rectangle, and the lowest of them in the stacking.
    std::vector<std::pair<size_t, QRect>> ourRects; // by place among the root's children
    size_t lowest = children.size();
    for (size_t i = 0; i < tops.size(); ++i) {
        const auto state = xcbReply(xcb_get_window_attributes_reply, c, states[i]);
        const auto shape = xcbReply(xcb_get_geometry_reply, c, shapes[i]);
        if (!state || !shape || state->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const QRect rect(shape->x, shape->y, shape->width + 2 * shape->border_width,
                         shape->height + 2 * shape->border_width);
        p->watched.push_back(tops[i]);
        if (tops[i] != clients[i])
            p->watched.push_back(clients[i]);
        const size_t at = size_t(std::find(children.begin(), children.end(), tops[i]) - children.begin());
        ourRects.emplace_back(at, rect);
        p->tops.emplace_back(tops[i], rect);
        lowest = std::min(lowest, at);
    }
    if (compositor.sequence)
        if (const auto owner = xcbReply(xcb_get_selection_owner_reply, c, compositor))
            p->compositor = owner->owner;
    if (p->watched.empty())
        return std::unique_ptr<UncoverWatch>(new UncoverWatch(std::move(p)));
    // One picture for each window of ours the root holds (a frame, or an override-redirect one).
    if (p->compositor != XCB_WINDOW_NONE) {
        const uint32_t ours = uint32_t(std::count_if(tops.begin(), tops.end(), [&](xcb_window_t top) {
            return std::find(p->watched.begin(), p->watched.end(), top) != p->watched.end();
        }));
        if (const uint32_t client = clientOf(c, p->compositor))
            if (const auto held = pixmapsHeld(c, client); held && *held >= ours) {
                p->compositorClient = client;
                p->picturesLeft = *held - ours;
            }
    }
    // What each of ours shows is its rectangle less the other windows above it (the person's window
    // over one editor): only that is drawn again once it goes.
    const size_t from = std::min(lowest, children.size());
    std::vector<xcb_window_t> above(children.begin() + from, children.end());
    std::vector<xcb_get_window_attributes_cookie_t> aboveStates;
    std::vector<xcb_get_geometry_cookie_t> aboveShapes;
    for (xcb_window_t w : above) {
        aboveStates.push_back(xcb_get_window_attributes(c, w));
        aboveShapes.push_back(xcb_get_geometry(c, w));
    }
    std::vector<std::optional<QRect>> draws(above.size());
    for (size_t i = 0; i < above.size(); ++i) {
        const auto state = xcbReply(xcb_get_window_attributes_reply, c, aboveStates[i]);
        const auto shape = xcbReply(xcb_get_geometry_reply, c, aboveShapes[i]);
        // A window that draws nothing (KWin keeps an InputOnly one over each frame) covers nothing.
        if (state && shape && state->map_state == XCB_MAP_STATE_VIEWABLE &&
            state->_class != XCB_WINDOW_CLASS_INPUT_ONLY &&
            std::find(tops.begin(), tops.end(), above[i]) == tops.end())
            draws[i] = QRect(shape->x, shape->y, shape->width + 2 * shape->border_width,
                             shape->height + 2 * shape->border_width);
    }
    QRegion over; // the others' windows above the place reached, from the top down
    for (size_t i = above.size(); i-- > 0;) {
        if (draws[i])
            over += *draws[i];
        for (const auto& [at, rect] : ourRects)
            if (at == from + i)
                p->covered += QRegion(rect) - over;
    }
    // One not among the root's children (none such under any manager tried) counts whole.
    for (const auto& [at, rect] : ourRects)
        if (at >= children.size())
            p->covered += rect;
    // What lies off the screen is never drawn.
    p->covered &= XcbConnection::rootBounds(c, root);
    // Told when each leaves the screen, and of every drawing on it after.
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (xcb_window_t w : p->watched)
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &structure);
    // Under a compositor, a few points of what ours show, to tell a screen that shows them still
    // from one drawn again (a compositor's first frames after the unmaps may draw them unchanged).
    if (p->compositor != XCB_WINDOW_NONE) {
        const QRect bounds = p->covered.boundingRect();
        constexpr int across = 8;
        for (int row = 0; row < across; ++row)
            for (int column = 0; column < across; ++column) {
                const QPoint at(bounds.x() + (2 * column + 1) * bounds.width() / (2 * across),
                                bounds.y() + (2 * row + 1) * bounds.height() / (2 * across));
                if (p->covered.contains(at))
                    p->samples.push_back({at, 0});
            }
        readRootPixels(c, p->samples);
    }
    // KWin fades a window it unmaps for a fifth of a second unless the window asks it not to.
    p->skipCloseAnimation = atom(c, "_KDE_NET_WM_SKIP_CLOSE_ANIMATION");
    p->titleBarsLate =
        p->compositor != XCB_WINDOW_NONE &&
        X11WindowSystemShared::windowManagerName(c).contains(QLatin1String("kwin"), Qt::CaseInsensitive);
    if (p->compositor != XCB_WINDOW_NONE && p->skipCloseAnimation != XCB_ATOM_NONE) {
        const uint32_t skip = 1;
        for (size_t i = 0; i < tops.size(); ++i)
            if (std::find(p->watched.begin(), p->watched.end(), tops[i]) != p->watched.end()) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, clients[i], p->skipCloseAnimation,
                                    XCB_ATOM_CARDINAL, 32, 1, &skip);
                p->unanimated.push_back(clients[i]);
            }
    }
    // Only where enough of ours is sampled to tell a frame that still shows them.
    if (p->compositor != XCB_WINDOW_NONE && p->samples.size() >= 8 &&
        drawsAskedOpacity(c, root, p->compositor)) {
        p->opacity = atom(c, "_NET_WM_WINDOW_OPACITY");
        for (size_t i = 0; i < tops.size(); ++i) {
            if (std::find(p->watched.begin(), p->watched.end(), tops[i]) == p->watched.end())
                continue;
            // As the toolkit writes it.
            const qreal asked = std::clamp(opacities[i], qreal(0), qreal(1));
            p->transparent.emplace_back(clients[i], asked >= 1 ? std::nullopt
                                                               : std::optional<uint32_t>(uint32_t(
                                                                     std::llround(asked * 0xffffffffU))));
            const uint32_t none = 0;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, clients[i], p->opacity, XCB_ATOM_CARDINAL, 32, 1,
                                &none);
        }
    }
    p->damage = xcb_generate_id(c);
    xcb_damage_create(c, p->damage, root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // In place before the unmaps, which go on Qt's connection.
    if (!xcbReply(xcb_get_input_focus_reply, c, xcb_get_input_focus(c)))
        return nullptr;
    return std::unique_ptr<UncoverWatch>(new UncoverWatch(std::move(p)));
}

bool UncoverWatch::wait(const QRect& area, int timeoutMs) {
    if (xcb_connection_t* qt = connection(nullptr))
        xcb_flush(qt); // the unmaps
    QRegion pending = d->covered;
    if (!area.isEmpty())
        pending &= area;
    if (pending.isEmpty() || d->watched.empty()) {
        d->ending = {"nothing of theirs to draw again", 0, 0};
        return true;
    }
    const QRegion uncovered = pending;
    // Drawn transparent, they need not leave the screen: what the compositor draws from now on is
    // without them, whether or not they are unmapped too.
    std::vector<xcb_window_t> shown = leavesThemMapped() ? std::vector<xcb_window_t>{} : d->watched;
    QElapsedTimer clock, sinceGone, sinceDrawn;
    clock.start();
    if (shown.empty())
        sinceGone.start();
    bool drawn = false;
    const qint64 frameMs = qint64(oneFrameMs());
    // Without a compositor the server and the clients below repaint at once or not at all; a
    // compositor redraws when it gets the time.
    SeenCompositor& seen = seenCompositor();
    if (d->compositor != seen.owner)
        seen = {d->compositor, true};
    const bool composited = d->compositor != XCB_WINDOW_NONE && seen.drawsOnRoot;
    const qint64 firstDrawingMs = composited ? timeoutMs : 2 * frameMs;
    // A compositor may go on painting a window it has unmapped, fading or shrinking it frame by
    // frame (mutter's close animation): the screen no longer shows it once the compositor has
    // stopped drawing where it was, for longer than its frames have come apart, however far a
    // loaded machine lets them.
    qint64 longestGapMs = 0;
    const auto quietMs = [&] { return std::max(4 * frameMs, 3 * longestGapMs); };
    // The sampled points of ours as the screen shows them now.
    const auto look = [&] {
        std::vector<std::pair<QPoint, uint32_t>> now = d->samples;
        readRootPixels(d->c, now);
        std::vector<uint32_t> colours;
        colours.reserve(now.size());
        for (const auto& [at, value] : now)
            colours.push_back(value & 0xffffff);
        return colours;
    };
    // Nearly every point of ours shows as it did: the compositor drew them again unchanged.
    const auto showsOurs = [&](const std::vector<uint32_t>& colours) {
        size_t same = 0;
        for (size_t i = 0; i < colours.size(); ++i)
            same += colours[i] == (d->samples[i].second & 0xffffff);
        return same * 10 >= colours.size() * 9;
    };
    const auto stillShowsOurs = [&] { return d->samples.size() >= 8 && showsOurs(look()); };
    // A client below that paints its background first and its content a moment later.
    constexpr qint64 settleMs = 3;
    // Once the compositor has let go of our pictures (see Private), a frame it draws can no longer
    // show them: what it draws over all they covered after that is the screen without them. What
    // it drew before we saw it let go may be its last frame with them, or already one without.
    const bool tracksPictures = composited && d->compositorClient != 0 && !leavesThemMapped();
    bool released = !tracksPictures;
    QRegion drawnSinceReleased = uncovered;
    QElapsedTimer sinceReleased;
    // Made transparent (see Private), or unmapped under a compositor that let go of their pictures
    // within a frame of the unmaps (one that fades a window out keeps its picture while it does):
    // the first frame drawn over all they covered once they are off the screen that shows none of
    // them is the screen without them. Neither mutter nor KWin animates a change of opacity. A
    // frame composed before the compositor took the change shows them as they were.
    const bool transparent = composited && !d->transparent.empty();
    bool releasedAtOnce = false;
    QRegion drawnSinceGone = uncovered;
    QElapsedTimer withoutThem; // since the first frame over all they covered that showed none of them
    constexpr qint64 releasePollMs = 4; // the server tells nobody when a pixmap is freed
    QRegion stillShown;                 // where a window of ours not yet unmapped is
    for (const auto& [top, rect] : d->tops)
        if (std::find(shown.begin(), shown.end(), top) != shown.end())
            stillShown += rect;
    const auto take = [&](xcb_generic_event_t* e) {
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
            const xcb_window_t w = type == XCB_UNMAP_NOTIFY
                                       ? reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window
                                       : reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window;
            std::erase(shown, w);
            if (shown.empty())
                sinceGone.start();
            stillShown = {};
            for (const auto& [top, rect] : d->tops)
                if (std::find(shown.begin(), shown.end(), top) != shown.end())
                    stillShown += rect;
        } else if (type == d->firstEvent + XCB_DAMAGE_NOTIFY && d->compositor == XCB_WINDOW_NONE) {
            // Without a compositor, what is drawn where one of ours has gone is what lies beneath,
            // though another of ours still shows elsewhere (the manager unmaps frames one by one).
            const auto* n = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
            const QRegion beneath = QRegion(n->area.x, n->area.y, n->area.width, n->area.height) - stillShown;
            if (pending.intersects(beneath)) {
                pending -= beneath;
                drawn = true;
                sinceDrawn.start();
            }
        } else if (type == d->firstEvent + XCB_DAMAGE_NOTIFY && shown.empty()) {
            // Only what is drawn once all of ours are off the screen shows what lies beneath.
            const auto* n = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
            const QRect rect(n->area.x, n->area.y, n->area.width, n->area.height);
            if (composited ? uncovered.intersects(rect) : pending.intersects(rect)) {
                if (drawn)
                    longestGapMs = std::max(longestGapMs, sinceDrawn.elapsed());
                pending -= rect;
                if (released && sinceReleased.isValid())
                    drawnSinceReleased -= rect;
                drawnSinceGone -= rect;
                drawn = true;
                sinceDrawn.start();
            }
            seen.drawsOnRoot = true;
        }
        std::free(e);
    };
    bool uncoveredInTime = false;
    const auto over = [&](bool inTime, const char* rule) -> std::optional<qint64> {
        d->ending = {rule, clock.elapsed(), frameMs};
        uncoveredInTime = inTime;
        return std::nullopt;
    };
    XcbEventWait::await(d->c, take, [&]() -> std::optional<qint64> {
        if (!released && shown.empty()) {
            const auto held = pixmapsHeld(d->c, d->compositorClient);
            if (!held || *held <= d->picturesLeft) {
                // What came in before the answer may have been drawn before the pictures went.
                while (xcb_generic_event_t* e = xcb_poll_for_queued_event(d->c))
                    take(e);
                released = true;
                sinceReleased.start();
                releasedAtOnce = sinceGone.elapsed() <= frameMs;
            }
        }
        qint64 left = timeoutMs - clock.elapsed();
        const bool oneFrameTells = transparent || (releasedAtOnce && d->samples.size() >= 8);
        if (shown.empty() && oneFrameTells && drawnSinceGone.isEmpty()) {
            if (sinceDrawn.elapsed() < settleMs) {
                left = std::min(left, settleMs - sinceDrawn.elapsed());
            } else if (showsOurs(look())) {
                drawnSinceGone = uncovered;
                withoutThem.invalidate();
            } else {
                // Where title bars come late (see Private), the first such frame that nothing
                // follows within a frame, or at the latest the third after it (beneath may go on
                // drawing).
                if (!withoutThem.isValid())
                    withoutThem.start();
                if (!d->titleBarsLate || sinceDrawn.elapsed() >= frameMs ||
                    withoutThem.elapsed() >= 3 * frameMs)
                    return over(true, "a frame without them");
                left = std::min(
                    left, std::min(frameMs - sinceDrawn.elapsed(), 3 * frameMs - withoutThem.elapsed()));
            }
        }
        if (shown.empty() && composited) {
            // A frame it drew with them before it let go may reach the screen after (mutter lets go
            // at once of a window it does not animate): that one shows ours as they were.
            if (sinceReleased.isValid() && drawnSinceReleased.isEmpty() && sinceDrawn.elapsed() >= settleMs) {
                if (!stillShowsOurs())
                    return over(true, "a frame after the compositor let go of them");
                drawnSinceReleased = uncovered;
            }
            // Having let go, it has one frame left to draw at most, its next (KWin's), or drew it
            // as it let go (mutter's). One that keeps no pictures has stopped drawing where ours
            // were, for longer than its frames came apart.
            const qint64 quiet = sinceReleased.isValid()
                                     ? std::min(sinceDrawn.elapsed(), sinceReleased.elapsed())
                                     : sinceDrawn.elapsed();
            const qint64 needed = sinceReleased.isValid() ? 2 * frameMs : quietMs();
            if (drawn && released && quiet >= needed) {
                if (!stillShowsOurs())
                    return over(true, "the compositor stopped drawing where they were");
                drawn = false; // its animation is yet to come
            }
            if (drawn && released)
                left = std::min(left, needed - quiet);
            if (!released)
                left = std::min(left, releasePollMs);
            else if (sinceReleased.isValid() && drawnSinceReleased.isEmpty())
                left = std::min(left, settleMs - sinceDrawn.elapsed());
        } else if (shown.empty() && d->compositor == XCB_WINDOW_NONE) {
            // Without a compositor each pixel they covered is drawn again by the server (a
            // background) or by the client beneath, however late it paints its exposure (a desktop
            // window, a program under load): only then does the screen show what lies beneath.
            if (pending.isEmpty() && sinceDrawn.elapsed() >= settleMs)
                return over(true, "every pixel they covered drawn again");
            if (pending.isEmpty())
                left = std::min(left, settleMs - sinceDrawn.elapsed());
        } else if (shown.empty()) {
            if (pending.isEmpty() && sinceDrawn.elapsed() >= settleMs)
                return over(true, "every pixel they covered drawn again");
            // A compositor drawing elsewhere than on the root: what is left is not seen drawn again.
            // One drawing on it is given the whole bound to begin.
            if (!drawn ? sinceGone.elapsed() >= firstDrawingMs : sinceDrawn.elapsed() >= frameMs)
                return over(true, drawn ? "a frame after the last drawing seen" : "no drawing seen");
            left = std::min(left, pending.isEmpty() ? settleMs - sinceDrawn.elapsed()
                                                    : (drawn ? frameMs - sinceDrawn.elapsed()
                                                             : firstDrawingMs - sinceGone.elapsed()));
        }
        if (clock.elapsed() >= timeoutMs) {
            if (shown.empty() && !drawn && d->compositor != XCB_WINDOW_NONE)
                seen.drawsOnRoot = false;
            return over(false, "the bound");
        }
        return left;
    });
    return uncoveredInTime || xcb_connection_has_error(d->c);
}

} // namespace WindowSystem
