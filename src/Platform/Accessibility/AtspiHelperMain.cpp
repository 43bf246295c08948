// zurivedizoduvu-accessibility: the application's libatspi, in a process of its own.
//
// A GTK 3 program hands libatspi a peer-to-peer address, and libatspi attaches that connection to
// the process's default GLib context whatever main context it was given; in the application that
// context is the one Qt's GUI thread runs, so any program on the accessibility bus could have
// our GUI thread dispatch libatspi's messages beside the thread that asks, and stall it. Here the
// default context is this process's own, run by its one thread, and the application ends the
// process when it does not answer in time (AtspiAccessibility.cpp). The protocol is in
// AtspiHelperProtocol.h.

#include "Accessibility.h"
#include "AtspiHelperProtocol.h"
#include "Platform/X11/EwmhWindowDescriber.h"
#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbProperties.h"
#include "Platform/X11/XcbReply.h"

#include <atspi/atspi.h>
#include <glib-unix.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A call's own bound, and the longer one for an application that has just joined the bus; the
// application waits for a whole answer a little longer than either.
constexpr int callTimeoutMs = 1000;
constexpr int startupTimeoutMs = 2000;
constexpr int maximumDescent = 64;
// Without a request for this long the process ends; the next one starts it again.
constexpr guint idleSeconds = 120;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool contains(const Rect& r) const {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
    Rect moved(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
};

// How far a toolkit's coordinates lie from the screen's.
struct Offset {
    int dx = 0, dy = 0;
};

// Owns one reference of a GObject.
template <typename T> struct Ref {
    T* object = nullptr;
    Ref() = default;
    explicit Ref(T* adopted) : object(adopted) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object(other.object) { other.object = nullptr; }
    Ref& operator=(Ref&& other) noexcept {
        std::swap(object, other.object);
        return *this;
    }
    ~Ref() {
        if (object)
            g_object_unref(object);
    }
    T* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }
};

struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() { g_clear_error(&error); }
    GError** out() { return &error; }
    bool failed() const { return error != nullptr; }
};

// The extents the toolkit gives for screen coordinates, moved by `offset` onto the screen.
std::optional<Rect> extents(AtspiAccessible* accessible, Offset offset = {}) {
    Ref<AtspiComponent> component(atspi_accessible_get_component_iface(accessible));
    if (!component)
        return std::nullopt;
    GErrorHolder error;
    AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out());
    if (error.failed() || !rect) {
        g_free(rect);
        return std::nullopt;
    }
    const Rect result{rect->x + offset.dx, rect->y + offset.dy, rect->width, rect->height};
    g_free(rect);
    return result;
}

std::optional<std::string> name(AtspiAccessible* accessible) {
    GErrorHolder error;
    gchar* text = atspi_accessible_get_name(accessible, error.out());
    if (error.failed() || !text) {
        g_free(text);
        return std::nullopt;
    }
    std::string result(text);
    g_free(text);
    return result;
}

std::optional<std::string> roleName(AtspiAccessible* accessible) {
    GErrorHolder error;
    const AtspiRole role = atspi_accessible_get_role(accessible, error.out());
    if (error.failed())
        return std::nullopt;
    gchar* name = atspi_role_get_name(role);
    if (!name)
        return std::nullopt;
    std::string result(name);
    g_free(name);
    return result;
}

bool hasStates(AtspiAccessible* accessible, std::initializer_list<AtspiStateType> states) {
    Ref<AtspiStateSet> set(atspi_accessible_get_state_set(accessible));
    if (!set)
        return false;
    for (AtspiStateType state : states)
        if (!atspi_state_set_contains(set.get(), state))
            return false;
    return true;
}

// One window of an application as the X server shows it.
struct ShownWindow {
    Rect client;  // the client window, client-side shadows included
    Rect visible; // without client-side shadows
    Rect frame;   // with the window manager's decorations
    std::string title;
    int stacking = 0; // its place in the stack, from the bottom
};

Rect rectOf(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// The windows on screen of each process, read once a request from the X server: the managed ones
// and the root's override-redirect children (menus, pop-ups).
class ShownWindows {
public:
    explicit ShownWindows(xcb_connection_t* connection, xcb_window_t root)
        : m_connection(connection), m_root(root) {}

    const std::vector<ShownWindow>& of(int processID) {
        ensureRead();
        static const std::vector<ShownWindow> none;
        const auto it = m_byProcess.find(processID);
        return it == m_byProcess.end() ? none : it->second;
    }

    // The place in the stack of the topmost window of any process at the point; -1 where none is.
    int topmostAt(int x, int y) {
        ensureRead();
        int top = -1;
        for (const ShownWindow& w : m_all)
            if (w.frame.contains(x, y))
                top = std::max(top, w.stacking);
        return top;
    }

private:
    void ensureRead() {
        if (!m_read) {
            m_read = true;
            read();
        }
    }
    void read() {
        if (!m_connection)
            return;
        EwmhWindowDescriber describer(m_connection, m_root);
        std::vector<xcb_window_t> windows = describer.clientsBottomToTop();
        const auto tree = xcbReply(xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, m_root));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                const auto a = xcbReply(xcb_get_window_attributes_reply, m_connection,
                                        xcb_get_window_attributes(m_connection, children[i]));
                if (a && a->override_redirect && a->map_state == XCB_MAP_STATE_VIEWABLE)
                    windows.push_back(children[i]);
            }
        }
        for (int place = 0; place < int(windows.size()); ++place) {
            const xcb_window_t window = windows[size_t(place)];
            const std::optional<qint32> pid = describer.pid(window);
            if (!pid)
                continue;
            const EwmhWindow described = describer.describe(window, true);
            if (!described.isOnScreen() || !described.clientRect)
                continue;
            const Rect client = rectOf(*described.clientRect);
            Rect visible = client;
            const auto shadows = XcbProperties::values32(
                m_connection, window, describer.atoms()("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
            if (shadows.size() == 4)
                visible = {client.x + int(shadows[0]), client.y + int(shadows[2]),
                           client.width - int(shadows[0] + shadows[1]),
                           client.height - int(shadows[2] + shadows[3])};
            m_byProcess[*pid].push_back(
                {client, visible, rectOf(described.frame), described.title.toStdString(), place});
            // The overlay the asking application looks through is over everything, and no answer.
            if (!(pid_t(*pid) == getppid() &&
                  described.title == QLatin1String(Accessibility::lookedThroughWindowName)))
                m_all.push_back(m_byProcess[*pid].back());
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    bool m_read = false;
    std::map<int, std::vector<ShownWindow>> m_byProcess;
    std::vector<ShownWindow> m_all;
};

// Where a window of an application lies on the screen: the offset of its toolkit's coordinates
// from the screen's, and the X window's place in the stack (-1 where unknown).
struct Placed {
    Offset offset;
    int stacking = -1;
};

// Where a window's frame, as its toolkit gives it, lies on the screen. GTK 4 on X11 answers
// window-relative extents when asked for screen ones (its frame reads 0,0 wherever the window
// is), so the frame is checked against the application's X windows: one that holds it is taken at
// its word, unless the toolkit's figures are window-relative (`windowRelative`: a window at the
// screen's origin holds its own frame too); else the window of that size holds it, the toolkit's
// frame centred in what it shows (GTK's solid client-side frame keeps a border round it). None
// when no window of the application can be it: nothing is drawn where the application has no
// window. An application whose windows carry no process id is taken at its word.
std::optional<Placed> placement(const Rect& frame, const std::vector<ShownWindow>& windows,
                                const std::string& title, bool windowRelative) {
    if (windows.empty())
        return Placed{};
    // A border round the toolkit's frame, at most.
    constexpr int slack = 32;
    for (const bool sameTitle : {true, false}) {
        for (const ShownWindow& w : windows) {
            if ((w.title == title) != sameTitle)
                continue;
            if (!windowRelative && (w.frame.contains(frame) || w.client.contains(frame)))
                return Placed{Offset{}, w.stacking};
            const int spareWidth = w.visible.width - frame.width;
            const int spareHeight = w.visible.height - frame.height;
            if (spareWidth >= 0 && spareHeight >= 0 && spareWidth <= slack && spareHeight <= slack)
                return Placed{
                    Offset{w.visible.x + spareWidth / 2 - frame.x, w.visible.y + spareHeight / 2 - frame.y},
                    w.stacking};
        }
    }
    return std::nullopt;
}

// The child of `parent` whose extents hold the point, the last (the topmost) of them: for a
// toolkit that answers no element at a point (GTK 4).
Ref<AtspiAccessible> childAt(AtspiAccessible* parent, int x, int y, Offset offset) {
    constexpr int mostChildren = 512;
    GErrorHolder countError;
    const int count = std::min(atspi_accessible_get_child_count(parent, countError.out()), mostChildren);
    for (int i = count - 1; i >= 0; --i) {
        GErrorHolder error;
        Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(parent, i, error.out()));
        // GTK 4 marks its children visible, never showing.
        if (!child || !hasStates(child.get(), {ATSPI_STATE_VISIBLE}))
            continue;
        const auto frame = extents(child.get(), offset);
        if (frame && frame->contains(x, y))
            return child;
    }
    return {};
}

struct Hit {
    Ref<AtspiAccessible> element;
    Ref<AtspiAccessible> window;
    Offset offset; // of the window's toolkit coordinates from the screen's
    AccessibilityError error = AccessibilityError::noValue;
};

// Whether the application's toolkit answers window-relative extents for the screen's (GTK 4 on X11).
bool givesWindowRelativeExtents(AtspiAccessible* app) {
    GErrorHolder nameError;
    gchar* toolkit = atspi_accessible_get_toolkit_name(app, nameError.out());
    GErrorHolder versionError;
    gchar* version = atspi_accessible_get_toolkit_version(app, versionError.out());
    const bool relative = toolkit && version && std::string_view(toolkit) == "GTK" &&
                          std::string_view(version).starts_with("4.");
    g_free(toolkit);
    g_free(version);
    return relative;
}

// The shown window of the applications (all, or the one with `processID`) under the point, and the
// deepest element of it there. AT-SPI knows no stacking order: of two windows there the one above
// in the X server's stack wins, where both are known, else the active one. GTK 4 marks its
// dialogs visible but never showing: its windows count when one of its X windows shows them.
Hit hitTest(int x, int y, int processID, ShownWindows& shown) {
    Hit result;
    Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
    if (!desktop) {
        result.error = AccessibilityError::failure;
        return result;
    }
    // Trees change while we look: what was read for an earlier request is read again. Never by
    // the applications' cache mask: under ATSPI_CACHE_NONE libatspi answers the cache's own reply
    // with a call that waits on the same connection, for ever.
    atspi_accessible_clear_cache(desktop.get());
    Ref<AtspiAccessible> found;
    Placed foundPlace;
    bool foundActive = false;
    // Found once the window found is the topmost there (or, with no stack known, the active one).
    bool settled = false;
    GErrorHolder countError;
    const int applications = atspi_accessible_get_child_count(desktop.get(), countError.out());
    for (int i = 0; i < applications && !settled; ++i) {
        GErrorHolder error;
        Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), i, error.out()));
        if (!app)
            continue;
        GErrorHolder pidError;
        const guint pid = atspi_accessible_get_process_id(app.get(), pidError.out());
        if (processID >= 0 && (pidError.failed() || int(pid) != processID))
            continue;
        // The application that started this process.
        const bool asking = !pidError.failed() && pid_t(pid) == getppid();
        const bool windowRelative = givesWindowRelativeExtents(app.get());
        const std::vector<ShownWindow> none;
        const std::vector<ShownWindow>& xWindows = pidError.failed() ? none : shown.of(int(pid));
        GErrorHolder windowsError;
        const int windows = atspi_accessible_get_child_count(app.get(), windowsError.out());
        for (int w = 0; w < windows && !settled; ++w) {
            GErrorHolder childError;
            Ref<AtspiAccessible> window(atspi_accessible_get_child_at_index(app.get(), w, childError.out()));
            if (!window || !hasStates(window.get(), {ATSPI_STATE_VISIBLE}))
                continue;
            if (!hasStates(window.get(), {ATSPI_STATE_SHOWING}) && (!windowRelative || xWindows.empty()))
                continue;
            if (asking && name(window.get()) == Accessibility::lookedThroughWindowName)
                continue;
            const auto given = extents(window.get());
            if (!given)
                continue;
            const std::optional<Placed> placed =
                placement(*given, xWindows, name(window.get()).value_or(std::string()), windowRelative);
            if (!placed || !given->moved(placed->offset.dx, placed->offset.dy).contains(x, y))
                continue;
            const bool active = hasStates(window.get(), {ATSPI_STATE_ACTIVE});
            const bool stacked = placed->stacking >= 0 && foundPlace.stacking >= 0;
            if (!found || (stacked ? placed->stacking > foundPlace.stacking : active && !foundActive)) {
                found = std::move(window);
                foundPlace = *placed;
                foundActive = active;
                settled = placed->stacking >= 0 ? placed->stacking == shown.topmostAt(x, y) : active;
            }
        }
    }
    if (!found)
        return result;
    const Offset foundOffset = foundPlace.offset;

    Ref<AtspiAccessible> current(static_cast<AtspiAccessible*>(g_object_ref(found.get())));
    for (int depth = 0; depth < maximumDescent; ++depth) {
        Ref<AtspiComponent> component(atspi_accessible_get_component_iface(current.get()));
        if (!component)
            break;
        GErrorHolder error;
        Ref<AtspiAccessible> child(atspi_component_get_accessible_at_point(
            component.get(), x - foundOffset.dx, y - foundOffset.dy, ATSPI_COORD_TYPE_SCREEN, error.out()));
        if (error.failed() || !child || child.get() == current.get())
            child = childAt(current.get(), x, y, foundOffset);
        if (!child || child.get() == current.get())
            break;
        current = std::move(child);
    }
    result.element = std::move(current);
    result.window = std::move(found);
    result.offset = foundOffset;
    return result;
}

std::string describe(AtspiAccessible* accessible, const std::optional<Rect>& window, Offset offset) {
    std::string line = roleName(accessible).value_or(AtspiHelperProtocol::unknown);
    line += '\t';
    if (const auto frame = extents(accessible, offset))
        line += std::to_string(frame->x) + ' ' + std::to_string(frame->y) + ' ' +
                std::to_string(frame->width) + ' ' + std::to_string(frame->height);
    else
        line += AtspiHelperProtocol::unknown;
    line += '\t';
    if (window)
        line += std::to_string(window->width) + ' ' + std::to_string(window->height);
    else
        line += AtspiHelperProtocol::unknown;
    return line;
}

// The answer to one request, its lines ending in newlines.
std::string answer(int x, int y, int processID, ShownWindows& shown) {
    Hit hit = hitTest(x, y, processID, shown);
    if (!hit.element)
        return std::string(AtspiHelperProtocol::error) + ' ' + std::to_string(int(hit.error)) + '\n';
    const std::optional<Rect> window = extents(hit.window.get(), hit.offset);
    std::string levels;
    int count = 0;
    bool aboveWindow = false;
    Ref<AtspiAccessible> current(static_cast<AtspiAccessible*>(g_object_ref(hit.element.get())));
    while (current && count < AtspiHelperProtocol::maximumLevels) {
        // Above the window the toolkit's coordinates are the screen's again.
        levels += describe(current.get(), aboveWindow ? std::nullopt : window,
                           aboveWindow ? Offset{} : hit.offset) +
                  '\n';
        ++count;
        // Above the window lies the application, which no window holds.
        if (current.get() == hit.window.get())
            aboveWindow = true;
        GErrorHolder error;
        Ref<AtspiAccessible> parent(atspi_accessible_get_parent(current.get(), error.out()));
        if (error.failed())
            break;
        current = std::move(parent);
    }
    return std::string(AtspiHelperProtocol::found) + ' ' + std::to_string(count) + '\n' + levels;
}

bool writeAll(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

struct Session {
    GMainLoop* loop = nullptr;
    std::string pending;
    guint idle = 0;
    // Where the applications' windows are: the X server is asked what their toolkits say.
    XcbConnection display;
};

gboolean idleEnd(gpointer data) {
    auto* session = static_cast<Session*>(data);
    session->idle = 0;
    g_main_loop_quit(session->loop);
    return G_SOURCE_REMOVE;
}

void restartIdle(Session& session) {
    if (session.idle)
        g_source_remove(session.idle);
    session.idle = g_timeout_add_seconds(idleSeconds, idleEnd, &session);
}

// Requests come on standard input; its end (the application gone) ends the process.
gboolean readRequests(gint fd, GIOCondition, gpointer data) {
    auto* session = static_cast<Session*>(data);
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return G_SOURCE_CONTINUE;
    if (n <= 0) {
        g_main_loop_quit(session->loop);
        return G_SOURCE_REMOVE;
    }
    session->pending.append(buffer, size_t(n));
    for (size_t end; (end = session->pending.find('\n')) != std::string::npos;) {
        const std::string line = session->pending.substr(0, end);
        session->pending.erase(0, end + 1);
        int x = 0, y = 0, pid = -1;
        char verb[8] = {};
        std::string reply;
        if (std::sscanf(line.c_str(), "%7s %d %d %d", verb, &x, &y, &pid) == 4 &&
            std::string(verb) == AtspiHelperProtocol::hit) {
            ShownWindows shown(session->display.get(), session->display.screen()
                                                           ? session->display.screen()->root
                                                           : xcb_window_t(XCB_WINDOW_NONE));
            reply = answer(x, y, pid, shown);
        } else {
            reply = std::string(AtspiHelperProtocol::error) + ' ' +
                    std::to_string(int(AccessibilityError::failure)) + '\n';
        }
        if (!writeAll(reply)) {
            g_main_loop_quit(session->loop);
            return G_SOURCE_REMOVE;
        }
        restartIdle(*session);
    }
    if (session->pending.size() > 4096)
        session->pending.clear();
    return G_SOURCE_CONTINUE;
}

} // namespace

int main() {
    // atspi_init answers 0 on the first successful start; it reaches the bus through
    // AT_SPI_BUS_ADDRESS, the root window's AT_SPI_BUS property or org.a11y.Bus.
    const int initResult = atspi_init();
    if (initResult > 1 || !atspi_get_a11y_bus()) {
        writeAll(std::string(AtspiHelperProtocol::unavailable) + '\n');
        return 1;
    }
    atspi_set_timeout(callTimeoutMs, startupTimeoutMs);
    if (!writeAll(std::string(AtspiHelperProtocol::ready) + '\n'))
        return 1;
    Session session;
    session.loop = g_main_loop_new(nullptr, FALSE);
    g_unix_fd_add(STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), readRequests, &session);
    restartIdle(session);
    g_main_loop_run(session.loop);
    return 0;
}
