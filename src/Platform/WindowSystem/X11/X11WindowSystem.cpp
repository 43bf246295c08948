// The X11 definitions of the window-system functions, on Qt's own connection.
#include "Platform/WindowSystem/WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <functional>

#include "Platform/X11/XcbAtoms.h"
#include "Platform/X11/XcbProperties.h"
#include "Platform/X11/XcbReply.h"

#include <QRegion>
#include <poll.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace {

xcb_connection_t* connection(int* screenNumber) {
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native)
        return nullptr;
    if (screenNumber)
        *screenNumber = 0; // Qt uses the default screen of the display
    return native->connection();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    return XcbAtoms::intern(c, name);
}

std::vector<xcb_atom_t> netWmState(xcb_connection_t* c, xcb_window_t w, xcb_atom_t stateAtom) {
    return XcbProperties::values32(c, w, stateAtom, XCB_ATOM_ATOM, 1024);
}

// Marks the windows placed above the overlays, so that they never count as overlays themselves.
constexpr const char* aboveOverlaysProperty = "zrAboveOverlays";

// No window manager hands the keyboard to an override-redirect window, and Qt asks for it on a
// click only for managed ones: the window asks for it itself.
class FocusOnPress final : public QObject {
public:
    FocusOnPress(QWidget* window, QWindow* handle) : QObject(handle), m_window(window) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && !m_window->isActiveWindow() &&
            !m_window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
            m_window->activateWindow();
        return false;
    }

private:
    QWidget* m_window;
};

// Gives a window that was not mapped yet when it was shown the keyboard once it is, unless it has
// had it by then. Qt would ask as soon as it reads the map: a window manager that gives a new
// window the keyboard itself has done so before that, and on a loaded machine the person may have
// turned to another window since, which the late request would take the keyboard from. The
// question is settled after the events read with the map are served, the window manager's focus
// among them.
class ActivateOnceMapped final : public QObject {
public:
    ActivateOnceMapped(QWidget* window, QWindow* handle, std::function<void(bool)> settled)
        : QObject(handle), m_window(window), m_settled(std::move(settled)) {
        window->installEventFilter(this);
        handle->installEventFilter(this);
    }
    ~ActivateOnceMapped() override {
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowActivate:
            m_hadKeyboard = true;
            break;
        case QEvent::Hide:
            if (watched == m_window)
                deleteLater();
            break;
        case QEvent::Expose:
            if (!m_asked && watched == parent() && static_cast<QWindow*>(watched)->isExposed()) {
                m_asked = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        const bool ask = m_window && !m_hadKeyboard && m_window->isVisible();
                        if (ask) {
                            m_window->activateWindow();
                            if (xcb_connection_t* c = connection(nullptr))
                                xcb_flush(c); // asked before the settling is told
                        }
                        if (m_settled)
                            m_settled(ask);
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(bool)> m_settled;
    bool m_hadKeyboard = false;
    bool m_asked = false;
};

} // namespace

namespace WindowSystem {

void showActivated(QWidget* window, const std::function<void(bool asked)>& settled) {
    if (!window)
        return;
    QWindow* handle = window->windowHandle();
    const bool mapped = handle && handle->isExposed();
    window->show();
    window->raise();
    handle = window->windowHandle();
    if (mapped || !handle || !connection(nullptr)) {
        window->activateWindow();
        if (settled)
            settled(true);
        return;
    }
    if (!handle->findChild<ActivateOnceMapped*>(QString(), Qt::FindDirectChildrenOnly))
        new ActivateOnceMapped(window, handle, settled);
}

namespace {

// Told by the X server when the compositing manager's selection changes hands: Qt's own connection
// selects those events on the root, and the selection's new owner says whether one runs now.
class CompositingWatch final : public QAbstractNativeEventFilter {
public:
    static CompositingWatch* shared() {
        static CompositingWatch* watch = [] {
            xcb_connection_t* c = connection(nullptr);
            if (!c || !qApp)
                return static_cast<CompositingWatch*>(nullptr);
            const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
            if (!ext || !ext->present)
                return static_cast<CompositingWatch*>(nullptr);
            xcbReply(xcb_xfixes_query_version_reply, c, xcb_xfixes_query_version(c, 5, 0));
            auto* w = new CompositingWatch(ext->first_event + XCB_XFIXES_SELECTION_NOTIFY,
                                           atom(c, "_NET_WM_CM_S0"));
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
            xcb_xfixes_select_selection_input(c, root, w->m_selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            xcb_flush(c);
            qApp->installNativeEventFilter(w);
            return w;
        }();
        return watch;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != m_notify)
            return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection != m_selection)
            return false;
        const bool composited = notify->owner != XCB_WINDOW_NONE;
        std::erase_if(m_listeners, [](const Listener& l) { return !l.context; });
        // Told after the event is handled: a listener may ask the server, or remake a window.
        for (const Listener& l : m_listeners)
            QMetaObject::invokeMethod(
                l.context.data(), [changed = l.changed, composited] { changed(composited); },
                Qt::QueuedConnection);
        return false;
    }

    void listen(QObject* context, const std::function<void(bool)>& changed) {
        m_listeners.push_back({context, changed});
    }

private:
    CompositingWatch(uint8_t notify, xcb_atom_t selection) : m_notify(notify), m_selection(selection) {}
    struct Listener {
        QPointer<QObject> context;
        std::function<void(bool)> changed;
    };
    uint8_t m_notify;
    xcb_atom_t m_selection;
    std::vector<Listener> m_listeners;
};

} // namespace

void watchCompositing(QObject* context, const std::function<void(bool composited)>& changed) {
    if (CompositingWatch* watch = context ? CompositingWatch::shared() : nullptr)
        watch->listen(context, changed);
}

bool hasCompositingManager() {
    int screen = 0;
    xcb_connection_t* c = connection(&screen);
    if (!c)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_atom_t selection = atom(c, name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    const auto reply = xcbReply(xcb_get_selection_owner_reply, c, xcb_get_selection_owner(c, selection));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

void keepAboveEverything(QWidget* window) {
    if (!window)
        return;
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
}

QList<QWidget*> shownOverlays(const QWidget* except) {
    QList<QWidget*> overlays;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == except || !w->isVisible() || w->property(aboveOverlaysProperty).toBool())
            continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::ToolTip || type == Qt::Popup ||
            !w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
            continue;
        if (w->screen() && w->geometry().contains(w->screen()->geometry()))
            overlays.append(w);
    }
    return overlays;
}

void takeFocusWhenClicked(QWidget* window) {
    if (!window)
        return;
    window->winId();
    // On the native window: a press reaches it before whichever child widget takes it.
    QWindow* handle = window->windowHandle();
    if (!handle || handle->findChild<FocusOnPress*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    handle->installEventFilter(new FocusOnPress(window, handle));
}

void setWindowLevel(QWidget* window, WindowLevel level, WindowFocus focus) {
    if (!window)
        return;
    const bool wasShown = window->isVisible();
    // A shown window keeps its override-redirect state when it no longer needs it: mapped again as
    // a managed window it would flash, and Qt would lose track of its keyboard focus. It stays
    // above everything until it closes (it moves itself; a click focuses it).
    const bool bypass = (level == WindowLevel::aboveOverlays && !shownOverlays(window).isEmpty()) ||
                        (wasShown && window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint));
    const bool refuses = focus == WindowFocus::refuses;
    window->setProperty(aboveOverlaysProperty, level == WindowLevel::aboveOverlays);

    Qt::WindowFlags flags =
        window->windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    flags.setFlag(Qt::X11BypassWindowManagerHint, bypass);
    flags.setFlag(Qt::WindowDoesNotAcceptFocus, refuses);
    const bool hadFocus = wasShown && window->isActiveWindow();
    if (flags != window->windowFlags())
        window->setWindowFlags(flags); // hides a shown window
    if (refuses)
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus, refuses);
    if (bypass && !refuses)
        takeFocusWhenClicked(window);

    if (xcb_connection_t* c = connection(nullptr)) {
        const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
        const xcb_atom_t state = atom(c, "_NET_WM_STATE");
        std::vector<xcb_atom_t> atoms = netWmState(c, w, state);
        for (const char* name : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER"}) {
            const xcb_atom_t a = atom(c, name);
            if (a != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), a) == atoms.end())
                atoms.push_back(a);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
        const uint32_t allDesktops = 0xFFFFFFFF;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                            &allDesktops);
        xcb_flush(c);
    }

    if (wasShown && !window->isVisible()) {
        window->show();
        if (hadFocus) {
            window->raise();
            window->activateWindow();
        }
    }
}

namespace {

void setShape(QWidget* window, xcb_shape_sk_t kind, const QList<QRect>& rects) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->isWindow())
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const double ratio = window->devicePixelRatioF();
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
// it does not manage), a request to the window manager for a mapped one, which owns its state then.
void setNetWmStateAtom(QWidget* window, const char* name, bool present) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->isWindow())
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t flag = atom(c, name);
    if (state == XCB_ATOM_NONE || flag == XCB_ATOM_NONE)
        return;
    std::vector<xcb_atom_t> atoms = netWmState(c, w, state);
    const auto it = std::find(atoms.begin(), atoms.end(), flag);
    if (!present && it != atoms.end())
        atoms.erase(it);
    else if (present && it == atoms.end())
        atoms.push_back(flag);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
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

void setKeptAbove(QWidget* window, bool above) {
    setNetWmStateAtom(window, "_NET_WM_STATE_ABOVE", above);
}

bool isKeptAbove(QWidget* window) {
    return hasNetWmStateAtom(window, "_NET_WM_STATE_ABOVE");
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
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    constexpr uint32_t iconicState = 3;
    // A window without a native one has nothing on the screen.
    QList<QWidget*> native;
    for (QWidget* w : windows)
        if (w && w->internalWinId())
            native.append(w);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Every request first and the replies after: one round trip for all of them.
        std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_property_cookie_t>> asked;
        for (QWidget* w : native) {
            const auto id = xcb_window_t(w->internalWinId());
            asked.emplace_back(xcb_get_window_attributes(c, id),
                               xcb_get_property(c, 0, id, wmState, wmState, 0, 1));
        }
        QList<QWidget*> mapped;
        bool pending = false;
        for (qsizetype i = 0; i < native.size(); ++i) {
            const auto attributes = xcbReply(xcb_get_window_attributes_reply, c, asked[size_t(i)].first);
            const auto state = xcbReply(xcb_get_property_reply, c, asked[size_t(i)].second);
            if (!attributes)
                continue;
            if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
                mapped.append(native[i]);
                continue;
            }
            const bool iconic =
                state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4 &&
                *static_cast<const uint32_t*>(xcb_get_property_value(state.get())) == iconicState;
            pending = pending || !iconic;
        }
        if (!pending || clock.elapsed() > timeoutMs)
            return mapped;
        QThread::msleep(2);
    }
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
    QList<xcb_window_t> ids;
    for (QWidget* w : windows)
        if (w && w->windowHandle() && w->internalWinId())
            ids.append(xcb_window_t(w->internalWinId()));
    for (quint32 frame : frames)
        ids.append(xcb_window_t(frame));
    xcb_flush(c);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool viewable = false;
        for (xcb_window_t id : ids) {
            const auto reply = xcbReply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, id));
            if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE)
                viewable = true;
        }
        if (!viewable) {
            // The server has taken them off; what was beneath shows once a compositor has drawn
            // its next frame, or the clients below have repainted what was uncovered.
            if (!ids.isEmpty())
                QThread::msleep(oneFrameMs());
            return true;
        }
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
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

} // namespace

struct UncoverWatch::Private {
    xcb_connection_t* c = nullptr;
    xcb_damage_damage_t damage = XCB_NONE;
    xcb_window_t compositor = XCB_WINDOW_NONE; // the compositing manager's selection owner, if any
    uint8_t firstEvent = 0;
    QRegion covered;                   // root pixels our windows and their frames show
    std::vector<xcb_window_t> watched; // our windows and their frames, until each is unmapped
    ~Private() {
        if (!c)
            return;
        if (damage != XCB_NONE)
            xcb_damage_destroy(c, damage);
        xcb_disconnect(c);
    }
};

UncoverWatch::UncoverWatch(std::unique_ptr<Private> p) : d(std::move(p)) {}
UncoverWatch::~UncoverWatch() = default;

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
    for (QWidget* w : windows)
        if (w && w->isVisible() && w->windowHandle() && w->internalWinId())
            clients.push_back(xcb_window_t(w->internalWinId()));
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
    size_t highest = 0;
    std::vector<xcb_window_t> children;
    if (const auto tree = xcbReply(xcb_query_tree_reply, c, stacking)) {
        const xcb_window_t* list = xcb_query_tree_children(tree.get());
        children.assign(list, list + xcb_query_tree_children_length(tree.get()));
    }
    for (size_t i = 0; i < tops.size(); ++i) {
        const auto state = xcbReply(xcb_get_window_attributes_reply, c, states[i]);
        const auto shape = xcbReply(xcb_get_geometry_reply, c, shapes[i]);
        if (!state || !shape || state->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        p->covered += QRect(shape->x, shape->y, shape->width + 2 * shape->border_width,
                            shape->height + 2 * shape->border_width);
        p->watched.push_back(tops[i]);
        if (tops[i] != clients[i])
            p->watched.push_back(clients[i]);
        const auto at = std::find(children.begin(), children.end(), tops[i]);
        if (at != children.end())
            highest = std::max(highest, size_t(at - children.begin()));
    }
    if (compositor.sequence)
        if (const auto owner = xcbReply(xcb_get_selection_owner_reply, c, compositor))
            p->compositor = owner->owner;
    if (p->watched.empty())
        return std::unique_ptr<UncoverWatch>(new UncoverWatch(std::move(p)));
    std::vector<xcb_window_t> above(children.begin() + std::min(children.size(), highest + 1),
                                    children.end());
    std::vector<xcb_get_window_attributes_cookie_t> aboveStates;
    std::vector<xcb_get_geometry_cookie_t> aboveShapes;
    for (xcb_window_t w : above) {
        aboveStates.push_back(xcb_get_window_attributes(c, w));
        aboveShapes.push_back(xcb_get_geometry(c, w));
    }
    for (size_t i = 0; i < above.size(); ++i) {
        const auto state = xcbReply(xcb_get_window_attributes_reply, c, aboveStates[i]);
        const auto shape = xcbReply(xcb_get_geometry_reply, c, aboveShapes[i]);
        if (state && shape && state->map_state == XCB_MAP_STATE_VIEWABLE &&
            std::find(tops.begin(), tops.end(), above[i]) == tops.end())
            p->covered -= QRect(shape->x, shape->y, shape->width + 2 * shape->border_width,
                                shape->height + 2 * shape->border_width);
    }
    // What lies off the screen is never drawn.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    p->covered &= QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // Told when each leaves the screen, and of every drawing on it after.
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (xcb_window_t w : p->watched)
        xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &structure);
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
    if (pending.isEmpty() || d->watched.empty())
        return true;
    std::vector<xcb_window_t> shown = d->watched;
    QElapsedTimer clock, sinceGone, sinceDrawn;
    clock.start();
    bool drawn = false;
    const qint64 frameMs = qint64(oneFrameMs());
    // Without a compositor the server and the clients below repaint at once or not at all; a
    // compositor redraws when it gets the time.
    SeenCompositor& seen = seenCompositor();
    if (d->compositor != seen.owner)
        seen = {d->compositor, true};
    const qint64 firstDrawingMs =
        d->compositor != XCB_WINDOW_NONE && seen.drawsOnRoot ? timeoutMs : 2 * frameMs;
    // A client below that paints its background first and its content a moment later.
    constexpr qint64 settleMs = 3;
    const int fd = xcb_get_file_descriptor(d->c);
    for (;;) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(d->c)) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
                const xcb_window_t w = type == XCB_UNMAP_NOTIFY
                                           ? reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window
                                           : reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window;
                std::erase(shown, w);
                if (shown.empty())
                    sinceGone.start();
            } else if (type == d->firstEvent + XCB_DAMAGE_NOTIFY && shown.empty()) {
                // Only what is drawn once all of ours are off the screen shows what lies beneath.
                const auto* n = reinterpret_cast<const xcb_damage_notify_event_t*>(e);
                const QRect rect(n->area.x, n->area.y, n->area.width, n->area.height);
                if (pending.intersects(rect)) {
                    pending -= rect;
                    drawn = true;
                    sinceDrawn.start();
                }
                seen.drawsOnRoot = true;
            }
            std::free(e);
        }
        if (xcb_connection_has_error(d->c))
            return true;
        qint64 left = timeoutMs - clock.elapsed();
        if (shown.empty()) {
            if (pending.isEmpty() && sinceDrawn.elapsed() >= settleMs)
                return true;
            // What is left is not drawn again: nothing beneath that repaints, or a compositor
            // drawing elsewhere than on the root. One drawing on it is given the whole bound to
            // begin.
            if (!drawn ? sinceGone.elapsed() >= firstDrawingMs : sinceDrawn.elapsed() >= frameMs)
                return true;
            left = std::min(left, pending.isEmpty() ? settleMs - sinceDrawn.elapsed()
                                                    : (drawn ? frameMs - sinceDrawn.elapsed()
                                                             : firstDrawingMs - sinceGone.elapsed()));
        }
        if (clock.elapsed() >= timeoutMs) {
            if (shown.empty() && !drawn && d->compositor != XCB_WINDOW_NONE)
                seen.drawsOnRoot = false;
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, int(std::max<qint64>(1, left)));
    }
}

std::optional<quint32> focusedWindow() {
    xcb_connection_t* c = connection(nullptr);
    if (!c)
        return std::nullopt;
    const auto reply = xcbReply(xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
    // None and PointerRoot (1) name no window to go back to.
    if (!reply || reply->focus <= 1)
        return std::nullopt;
    return reply->focus;
}

void focusWindow(quint32 window) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || window <= 1)
        return;
    // A window that went away in the meantime makes the server answer with an error we ignore.
    xcb_discard_reply(
        c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME).sequence);
    xcb_flush(c);
}

QStringList focusedWindowClasses() {
    QStringList classes;
    xcb_connection_t* c = connection(nullptr);
    std::optional<quint32> window = focusedWindow();
    // A window tree is shallow; the bound only guards against a server that answers in circles.
    for (int depth = 0; c && window && depth < 16; ++depth) {
        const QString name = XcbProperties::wmClass(c, *window).className;
        if (!name.isEmpty())
            classes << name;
        const auto tree = xcbReply(xcb_query_tree_reply, c, xcb_query_tree(c, *window));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        window = tree->parent;
    }
    return classes;
}

bool confirmPointerGrab(QWidget* window) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->internalWinId())
        return true;
    const auto devices = xcbReply(xcb_input_xi_query_device_reply, c,
                                  xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL_MASTER));
    if (!devices)
        return true; // no XInput 2: Qt grabbed through the core protocol and knows the answer
    uint32_t mask = XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE |
                    XCB_INPUT_XI_EVENT_MASK_MOTION | XCB_INPUT_XI_EVENT_MASK_ENTER |
                    XCB_INPUT_XI_EVENT_MASK_LEAVE;
    bool granted = false;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        if (it.data->type != XCB_INPUT_DEVICE_TYPE_MASTER_POINTER)
            continue;
        const auto reply = xcbReply(xcb_input_xi_grab_device_reply, c,
                                    xcb_input_xi_grab_device(c, xcb_window_t(window->internalWinId()),
                                                             XCB_CURRENT_TIME, XCB_CURSOR_NONE,
                                                             it.data->deviceid, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                                             XCB_INPUT_GRAB_MODE_22_ASYNC, false, 1, &mask));
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
            granted = true;
    }
    return granted;
}

} // namespace WindowSystem
