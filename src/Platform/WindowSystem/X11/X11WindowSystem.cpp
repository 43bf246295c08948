// The X11 definitions of the window-system functions, on Qt's own connection: showing and
// activating windows, their levels, the compositing manager, the keyboard focus and the pointer grab.
// Their regions and states are in X11WindowRegions.cpp, their mapping in X11WindowMapping.cpp.
#include "Platform/WindowSystem/WindowHiding.h"
#include "Platform/WindowSystem/WindowSystem.h"

#include "Platform/X11/XcbProperties.h"
#include "Platform/X11/XcbReply.h"
#include "X11KWinCompositing.h"
#include "X11WindowSystemShared.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

namespace {

using X11WindowSystemShared::atom;
using X11WindowSystemShared::connection;
using X11WindowSystemShared::netWmState;
using X11WindowSystemShared::windowManagerName;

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
        : QObject(handle), m_window(window), m_handle(handle), m_settled(std::move(settled)) {
        window->installEventFilter(this);
        handle->installEventFilter(this);
        WindowSystem::whenMapped(
            handle, [this] { settle(); }, this);
    }
    ~ActivateOnceMapped() override {
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            // Only the window manager's focus once the window is mapped counts: the toolkit may
            // count a window active before that (openbox, icewm), which no manager has agreed to.
            m_hadKeyboard = m_hadKeyboard || (m_handle && m_handle->isExposed());
        } else if (event->type() == QEvent::Hide && watched == m_window) {
            deleteLater();
        }
        return false;
    }

private:
    void settle() {
        const bool ask = m_window && !m_hadKeyboard && m_window->isVisible();
        if (ask) {
            m_window->activateWindow();
            // As a pager asks too: the toolkit's request carries its last user time, which
            // focus-stealing prevention holds back.
            WindowSystem::requestActivation(m_window);
            if (xcb_connection_t* c = connection(nullptr))
                xcb_flush(c); // asked before the settling is told
        }
        if (m_settled)
            m_settled(ask);
        deleteLater();
    }

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    std::function<void(bool)> m_settled;
    bool m_hadKeyboard = false;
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
    if (!X11WindowSystemShared::hasChildOfType<ActivateOnceMapped>(handle))
        new ActivateOnceMapped(window, handle, settled);
}

namespace {

// Told by the X server when the compositing manager's selection changes hands: Qt's own connection
// selects those events on the root, and the selection's new owner says whether one runs now. And
// told by KWin when it suspends or resumes its compositing, which keeps the selection.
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
            X11KWinCompositing::shared().onChange([w] { w->tell(hasCompositingManager()); });
            w->m_composited = hasCompositingManager();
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
        tell(notify->owner != XCB_WINDOW_NONE && X11KWinCompositing::composites());
        return false;
    }

    void tell(bool composited) {
        // Told once a change: a compositor that ends sends two events (its connection closes, its
        // window goes), and each listener told twice would take two stills of the screen at once.
        if (std::exchange(m_composited, composited) == composited)
            return;
        std::erase_if(m_listeners, [](const Listener& l) { return !l.context; });
        // Told after the event is handled: a listener may ask the server, or remake a window.
        for (const Listener& l : m_listeners)
            QMetaObject::invokeMethod(
                l.context.data(), [changed = l.changed, composited] { changed(composited); },
                Qt::QueuedConnection);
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
    std::optional<bool> m_composited; // as last told
    std::vector<Listener> m_listeners;
};

// A window manager that moves a window without resizing it tells the client where it now is by a
// synthetic ConfigureNotify in root coordinates, which Qt takes as it stands. icewm's puts a
// transient window its title bar's height away from where the server shows it: Qt's idea of the
// window, and with it the accessible extents, the pointer's place in it and where Qt moves it next,
// then differed from the screen's. Each such event is set right from the server before Qt reads it
// (the server has served the manager's moves by the time it sent the event).
class ReportedPositionCorrection final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if (event->response_type != (XCB_CONFIGURE_NOTIFY | 0x80))
            return false;
        auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        xcb_connection_t* c = connection(nullptr);
        if (!c || configure->event != configure->window)
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const auto at = xcbReply(xcb_translate_coordinates_reply, c,
                                 xcb_translate_coordinates(c, configure->window, root, 0, 0));
        if (at && at->same_screen) {
            configure->x = int16_t(at->dst_x - configure->border_width);
            configure->y = int16_t(at->dst_y - configure->border_width);
        }
        return false;
    }
};

// Whether the window manager ties a utility window that is transient for nothing (for the client
// leader) to the rest of its group: metacity and those made from it (mutter, GNOME Shell, marco),
// and xfwm4, keep it above every window of its group; KWin hides it (_NET_WM_STATE_HIDDEN) while
// no window of the group is active, as its "utility windows of inactive applications" go.
bool managerTiesGroupUtilities(xcb_connection_t* c) {
    const QString name = windowManagerName(c);
    for (const char* family : {"metacity", "mutter", "gnome shell", "marco", "xfwm4", "kwin"})
        if (name.contains(QLatin1String(family), Qt::CaseInsensitive))
            return true;
    return false;
}

// There a floating window is a group of its own (WM_HINTS window_group): a pin (Qt::Tool, a
// utility window) would otherwise stay over our editors, a video editor kept above included,
// whatever is raised, or never show under KWin while none of our normal windows is active.
// Elsewhere it stays in the application's group, whose windows a manager lets
// raise themselves over one another (openbox refuses another group's raise).
void leaveTheApplicationsWindowGroup(xcb_connection_t* c, xcb_window_t w) {
    if (!managerTiesGroupUtilities(c))
        return;
    constexpr uint32_t windowGroupHint = 1U << 6;
    constexpr std::size_t fields = 9; // flags, input … icon_mask, window_group
    std::vector<uint32_t> hints = XcbProperties::values32(c, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, fields);
    hints.resize(fields, 0);
    hints[0] |= windowGroupHint;
    hints[8] = w;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, fields,
                        hints.data());
}

} // namespace

std::optional<ShownState> shownState(QWidget* window) {
    const std::vector<std::optional<QRect>> shown = viewableRootGeometries({window});
    if (shown.empty() || !shown.front())
        return std::nullopt;
    xcb_connection_t* c = connection(nullptr);
    const std::vector<xcb_atom_t> atoms =
        netWmState(c, xcb_window_t(window->internalWinId()), atom(c, "_NET_WM_STATE"));
    const auto has = [&](const char* name) { return std::ranges::count(atoms, atom(c, name)) > 0; };
    ShownState state{shown.front()->topLeft(), has("_NET_WM_STATE_ABOVE"), {}};
    if (has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ"))
        state.states |= Qt::WindowMaximized;
    if (has("_NET_WM_STATE_FULLSCREEN"))
        state.states |= Qt::WindowFullScreen;
    return state;
}

void prepareToShowAgain(QWidget* window, const ShownState& state, bool placed, int timeoutMs) {
    xcb_connection_t* c = connection(nullptr);
    if (!c || !window || !window->internalWinId())
        return;
    const auto w = xcb_window_t(window->internalWinId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    // Withdrawn: back on the root, its WM_STATE gone or Withdrawn. Placed or asked for before
    // that, the manager's withdrawal would undo it.
    bool exists = true;
    X11WindowSystemShared::awaitWindows(
        {w},
        [&] {
            const auto treeCookie = xcb_query_tree(c, w);
            const auto stateCookie = xcb_get_property(c, 0, w, wmState, wmState, 0, 1);
            const auto tree = xcbReply(xcb_query_tree_reply, c, treeCookie);
            const auto managed = xcbReply(xcb_get_property_reply, c, stateCookie);
            if (!tree)
                return !(exists = false);
            return tree->parent == root &&
                   (!managed || managed->format != 32 || xcb_get_property_value_length(managed.get()) < 4 ||
                    *static_cast<const uint32_t*>(xcb_get_property_value(managed.get())) == 0);
        },
        timeoutMs);
    if (!exists)
        return;
    if (placed) {
        const uint32_t values[] = {uint32_t(state.client.x()), uint32_t(state.client.y())};
        xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    }
    if (state.keptAbove)
        setKeptAbove(window, true);
    xcb_flush(c);
}

void trustOnlyTheServersWindowPositions() {
    static ReportedPositionCorrection* correction = nullptr;
    if (correction || !qApp || !connection(nullptr))
        return;
    correction = new ReportedPositionCorrection;
    qApp->installNativeEventFilter(correction);
}

void watchCompositing(QObject* context, const std::function<void(bool composited)>& changed) {
    if (CompositingWatch* watch = context ? CompositingWatch::shared() : nullptr)
        watch->listen(context, changed);
}

bool hasCompositingManager() {
    int screen = 0;
    xcb_connection_t* c = connection(&screen);
    if (!c)
        return false;
    // KWin's word is heard from the first question on the main thread.
    if (qApp && QThread::currentThread() == qApp->thread())
        X11KWinCompositing::shared();
    if (!X11KWinCompositing::composites())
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

bool isCoveredByOverlays(const QWidget* window) {
    if (!window || !window->isWindow() || !window->isVisible() ||
        window->property(aboveOverlaysProperty).toBool())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::ToolTip || type == Qt::Popup ||
        window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
        return false;
    // Overlays taken off the screen while a question is asked cover nothing.
    return std::ranges::any_of(shownOverlays(window),
                               [](const QWidget* overlay) { return !WindowHiding::isHeld(overlay); });
}

void takeFocusWhenClicked(QWidget* window) {
    if (!window)
        return;
    window->winId();
    // On the native window: a press reaches it before whichever child widget takes it.
    QWindow* handle = window->windowHandle();
    if (!handle || X11WindowSystemShared::hasChildOfType<FocusOnPress>(handle))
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
        leaveTheApplicationsWindowGroup(c, w);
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

void waitUntilDrawn() {
    // A read of the root has the server copy every window it keeps off the screen onto it first;
    // one pixel is enough, and its reply orders the requests that follow after the copy.
    xcb_connection_t* c = connection(nullptr);
    if (!c)
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    (void)xcbReply(xcb_get_image_reply, c,
                   xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, 1, 1, ~0U));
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
