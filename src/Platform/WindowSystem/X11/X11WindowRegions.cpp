// The X11 window-system functions on what a window shows and takes input in (its shape) and on the
// states the window manager keeps for it (_NET_WM_STATE: the taskbar, kept above).
#include "Platform/WindowSystem/WindowSystem.h"

#include "Platform/X11/XcbReply.h"
#include "X11WindowSystemShared.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <xcb/shape.h>

namespace {

using X11WindowSystemShared::atom;
using X11WindowSystemShared::connection;
using X11WindowSystemShared::netWmState;

} // namespace

namespace WindowSystem {

namespace {

// `rects` in logical pixels, or in the window's own where `inPixels`.
void setShape(QWidget* window, xcb_shape_sk_t kind, const QList<QRect>& rects, bool inPixels = false) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->isWindow())
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const double ratio = inPixels ? 1 : window->devicePixelRatioF();
    std::vector<xcb_rectangle_t> native;
    for (const QRect& r : rects) {
        if (r.isEmpty())
            continue;
        native.push_back(xcb_rectangle_t{
            int16_t(std::lround(r.x() * ratio)), int16_t(std::lround(r.y() * ratio)),
            uint16_t(std::lround(r.width() * ratio)), uint16_t(std::lround(r.height() * ratio))});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
                         static_cast<uint32_t>(native.size()), native.data());
    xcb_flush(c);
}

} // namespace

void setInputRegion(QWidget* window, const QList<QRect>& rects) {
    setShape(window, XCB_SHAPE_SK_INPUT, rects);
}

void setVisibleRegion(QWidget* window, const std::optional<QList<QRect>>& rects) {
    if (rects) {
        setShape(window, XCB_SHAPE_SK_BOUNDING, *rects);
        return;
    }
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->internalWinId())
        return;
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, xcb_window_t(window->internalWinId()), 0, 0,
                   XCB_NONE);
    xcb_flush(c);
}

void setVisiblePixels(QWidget* window, const QList<QRect>& pixels) {
    setShape(window, XCB_SHAPE_SK_BOUNDING, pixels, true);
}

void placeOnRootPixels(QWidget* window, const QRect& pixels) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->isWindow() || pixels.isEmpty())
        return;
    // On Qt's own connection, after the geometry it set from the points: the server takes this one
    // last, and Qt reads it back as the same size in points.
    const uint32_t values[] = {uint32_t(pixels.x()), uint32_t(pixels.y()), uint32_t(pixels.width()),
                               uint32_t(pixels.height())};
    xcb_configure_window(c, static_cast<xcb_window_t>(window->winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

std::optional<QList<QRect>> inputRegion(QWidget* window) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->internalWinId())
        return std::nullopt;
    const xcb_window_t w = static_cast<xcb_window_t>(window->internalWinId());
    const auto reply =
        xcbReply(xcb_shape_get_rectangles_reply, c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT));
    if (!reply)
        return std::nullopt;
    QList<QRect> rects;
    const xcb_rectangle_t* data = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        rects << QRect(data[i].x, data[i].y, data[i].width, data[i].height);
    return rects;
}

namespace {

// Adds or removes one _NET_WM_STATE atom: the property for a window not mapped yet (Qt keeps atoms
// it does not manage), a request to the window manager for a shown one. A mapped window's property
// is the manager's alone: written by us too, it would seem to confirm a state the manager has not
// taken yet.
void setNetWmStateAtom(QWidget* window, const char* name, bool present) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->isWindow())
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t flag = atom(c, name);
    if (state == XCB_ATOM_NONE || flag == XCB_ATOM_NONE)
        return;
    const auto attributes =
        window->isVisible() ? xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w))
                            : nullptr;
    if (!attributes || attributes->map_state == XCB_MAP_STATE_UNMAPPED) {
        std::vector<xcb_atom_t> atoms = netWmState(c, w, state);
        const auto it = std::find(atoms.begin(), atoms.end(), flag);
        if (!present && it != atoms.end())
            atoms.erase(it);
        else if (present && it == atoms.end())
            atoms.push_back(flag);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    if (window->isVisible()) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = state;
        event.data.data32[0] = present ? 1 : 0; // _NET_WM_STATE_ADD / _NET_WM_STATE_REMOVE
        event.data.data32[1] = flag;
        event.data.data32[3] = 1; // from a normal application
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
}

bool hasNetWmStateAtom(QWidget* window, const char* name) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->internalWinId())
        return false;
    const xcb_atom_t flag = atom(c, name);
    const auto atoms =
        netWmState(c, static_cast<xcb_window_t>(window->internalWinId()), atom(c, "_NET_WM_STATE"));
    return flag != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), flag) != atoms.end();
}

} // namespace

void setShownInTaskbar(QWidget* window, bool shown) {
    setNetWmStateAtom(window, "_NET_WM_STATE_SKIP_TASKBAR", !shown);
}

namespace {
void dropPendingRaise(QWidget* window);
} // namespace

void setKeptAbove(QWidget* window, bool above) {
    // A window no longer kept above is not raised once the manager confirms its earlier state: the
    // person has turned to another window meanwhile.
    if (!above)
        dropPendingRaise(window);
    setNetWmStateAtom(window, "_NET_WM_STATE_ABOVE", above);
}

bool isKeptAbove(QWidget* window) {
    return hasNetWmStateAtom(window, "_NET_WM_STATE_ABOVE");
}

namespace {

// Asks the window manager to put a window on top of its layer as a pager asks
// (_NET_RESTACK_WINDOW): metacity serves a client's own raise only for the window with the keyboard.
void restackOnTop(QWidget* window) {
    xcb_connection_t* c = connection(nullptr);
    const xcb_atom_t restack = c ? atom(c, "_NET_RESTACK_WINDOW") : xcb_atom_t(XCB_ATOM_NONE);
    if (restack == XCB_ATOM_NONE || !window->internalWinId())
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->internalWinId());
    event.type = restack;
    event.data.data32[0] = 2; // source: a pager
    event.data.data32[1] = XCB_WINDOW_NONE;
    event.data.data32[2] = XCB_STACK_MODE_ABOVE;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// Raises its window once the window manager's _NET_WM_STATE for it holds ABOVE: a raise sent with
// the state request (or before the manager has framed the window) is served in the window's old
// layer, under the windows already kept above (metacity, icewm). Read on the PropertyNotify the
// manager's change makes; a manager that never confirms gets the raise after a while all the same.
class RaiseOnceKeptAbove final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit RaiseOnceKeptAbove(QWidget* window) : QObject(window), m_window(window) {
        xcb_connection_t* c = connection(nullptr);
        m_id = xcb_window_t(window->winId());
        m_state = atom(c, "_NET_WM_STATE");
        qApp->installNativeEventFilter(this);
        QTimer::singleShot(giveUpMs, this, [this] { raise(); });
    }
    ~RaiseOnceKeptAbove() override { qApp->removeNativeEventFilter(this); }

    // Off its window at once, so that a raise asked again in the same turn waits anew.
    void drop() {
        m_done = true;
        setParent(nullptr);
        deleteLater();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == m_id && notify->atom == m_state)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_window && hasNetWmStateAtom(m_window, "_NET_WM_STATE_ABOVE"))
                        raise();
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    static constexpr int giveUpMs = 2000;
    void raise() {
        if (m_done)
            return;
        m_done = true;
        if (m_window && m_window->isVisible()) {
            m_window->raise();
            restackOnTop(m_window);
        }
        deleteLater();
    }
    QPointer<QWidget> m_window;
    xcb_window_t m_id = XCB_WINDOW_NONE;
    xcb_atom_t m_state = XCB_ATOM_NONE;
    bool m_done = false;
};

void dropPendingRaise(QWidget* window) {
    if (!window)
        return;
    // A copy: a dropped raise leaves the list of children.
    const QObjectList children = window->children();
    for (QObject* child : children)
        if (auto* pending = dynamic_cast<RaiseOnceKeptAbove*>(child))
            pending->drop();
}

} // namespace

void raiseOnceKeptAbove(QWidget* window) {
    if (!window || !window->isWindow() || !window->isVisible())
        return;
    xcb_connection_t* c = connection(nullptr);
    if (!c) {
        window->raise();
        return;
    }
    if (X11WindowSystemShared::hasChildOfType<RaiseOnceKeptAbove>(window))
        return;
    const xcb_window_t w = xcb_window_t(window->winId());
    const auto attributes = xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w));
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    if (mapped && isKeptAbove(window)) {
        window->raise();
        restackOnTop(window);
        return;
    }
    // Asked again once mapped: a manager may leave out a state the property held at the map.
    if (mapped)
        setKeptAbove(window, true);
    new RaiseOnceKeptAbove(window);
}

void requestActivation(QWidget* window) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->isWindow() || !window->internalWinId())
        return;
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = active;
    event.data.data32[0] = 2; // source: a pager, which window managers always obey
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

bool isSkippingTaskbar(QWidget* window) {
    return hasNetWmStateAtom(window, "_NET_WM_STATE_SKIP_TASKBAR");
}

} // namespace WindowSystem
