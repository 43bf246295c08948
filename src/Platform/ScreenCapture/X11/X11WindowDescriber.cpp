/*
 * Turns EWMH window data into the capture types and works out how much of a monitor panels leave
 * free. Window questions pass through ewmh(), which builds the shared describer on first use, so
 * the connection must be open before the first of them. Strut handling takes two steps:
 * reservations() reads the properties from the server into a snapshot, and workArea() then does
 * plain arithmetic on it for a monitor. One snapshot can therefore serve several monitors, but it
 * goes stale when panels or the root size change.
 */
#include "X11WindowDescriber.h"

#include <algorithm>

namespace X11Capture {

// call_once lets threads race to the first use: one builds the describer while the others wait. If
// construction throws, the flag stays unset and the next call tries again.
EwmhWindowDescriber& WindowDescriber::ewmh() {
    // The connection is opened after the backend builds its parts, so the describer comes later.
    std::call_once(m_ewmhOnce, [this] { m_ewmh = std::make_unique<EwmhWindowDescriber>(m_x.c, m_x.root()); });
    return *m_ewmh;
}

std::optional<qint32> WindowDescriber::pid(xcb_window_t w) {
    return ewmh().pid(w);
}

CaptureWindowType WindowDescriber::windowType(xcb_window_t w) {
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added EwmhWindowType. Until it is mapped, such a value ends up as `other`.
    switch (ewmh().type(w)) {
    case EwmhWindowType::normal:
        return CaptureWindowType::normal;
    case EwmhWindowType::desktop:
        return CaptureWindowType::desktop;
    case EwmhWindowType::dock:
        return CaptureWindowType::dock;
    case EwmhWindowType::dialog:
        return CaptureWindowType::dialog;
    case EwmhWindowType::utility:
        return CaptureWindowType::utility;
    case EwmhWindowType::toolbar:
        return CaptureWindowType::toolbar;
    case EwmhWindowType::menu:
        return CaptureWindowType::menu;
    case EwmhWindowType::splash:
        return CaptureWindowType::splash;
    case EwmhWindowType::notification:
        return CaptureWindowType::notification;
    case EwmhWindowType::popupMenu:
        return CaptureWindowType::popupMenu;
    case EwmhWindowType::dropdownMenu:
        return CaptureWindowType::dropdownMenu;
    case EwmhWindowType::other:
        break;
    }
    return CaptureWindowType::other;
}

std::optional<QRect> WindowDescriber::clientRect(xcb_window_t w) {
    return ewmh().clientRect(w);
}

QRect WindowDescriber::visibleFrame(xcb_window_t w, const QRect& client, bool includesShadow) {
    return ewmh().visibleFrame(w, client, includesShadow);
}

CaptureWindow WindowDescriber::describe(xcb_window_t w, bool includesShadow) {
    const EwmhWindow described = ewmh().describe(w, includesShadow);
    CaptureWindow win;
    win.windowID = w;
    win.title = described.title;
    win.wmClassInstance = described.wmClassInstance;
    win.wmClassName = described.wmClassName;
    win.pid = described.pid;
    win.type = windowType(w);
    win.isOnScreen = described.isOnScreen();
    // The layer follows from the type alone, so it says nothing about the stacking order of two
    // windows of the same type.
    switch (win.type) {
    case CaptureWindowType::desktop:
        win.layer = -2147483603; // below every ordinary window
        break;
    case CaptureWindowType::dock:
        win.layer = 20;
        break;
    case CaptureWindowType::popupMenu:
    case CaptureWindowType::dropdownMenu:
        win.layer = popUpMenuWindowLayer;
        break;
    default:
        // Kept-above windows (_NET_WM_STATE_ABOVE) are ordinary application windows on Linux:
        // they can be picked and captured like any other.
        win.layer = 0;
        break;
    }
    win.frame = described.frame;
    return win;
}

std::vector<xcb_window_t> WindowDescriber::clientsBottomToTop() {
    return ewmh().clientsBottomToTop();
}

std::vector<xcb_window_t> WindowDescriber::openMenusTopToBottom() {
    return ewmh().openMenusTopToBottom();
}

xcb_window_t WindowDescriber::topLevelAncestor(xcb_window_t w) {
    return ewmh().topLevelAncestor(w);
}

WindowDescriber::Reservations WindowDescriber::reservations() {
    Reservations out;
    out.root = m_x.rootBounds();
    const QRect& root = out.root;
    // QRect's right() and bottom() are inclusive: a 1920x1080 root at the origin gives 1919 and
    // 1079. An empty root gives -1, which is clamped to 0 because the cast would turn it into a
    // huge unsigned span end.
    const uint32_t maxX = uint32_t(std::max(0, root.right())), maxY = uint32_t(std::max(0, root.bottom()));
    for (xcb_window_t w : clientsBottomToTop()) {
        const auto partial = m_x.cardinals(w, m_x.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL);
        // The partial form wins, and the `continue` keeps a window that sets both properties from
        // being counted twice.
        if (partial.size() >= 12) {
            std::array<uint32_t, 12> strut{};
            std::copy_n(partial.begin(), 12, strut.begin());
            out.struts.push_back(strut);
            continue;
        }
        // The older form reserves whole edges of the root.
        const auto edges = m_x.cardinals(w, m_x.atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL);
        // The order is left, right, top, bottom depth, then a start and end for each in the same
        // order. On a 1920x1080 root, {0, 0, 30, 0} becomes {0, 0, 30, 0, 0, 1079, 0, 1079, 0,
        // 1919, 0, 1919}.
        if (edges.size() >= 4)
            out.struts.push_back(
                {edges[0], edges[1], edges[2], edges[3], 0, maxY, 0, maxY, 0, maxX, 0, maxX});
    }
    const auto desktop = m_x.cardinals(m_x.root(), m_x.atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const auto areas = m_x.cardinals(m_x.root(), m_x.atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    // Without the property, desktop 0 is assumed. Each desktop has four values, so desktop 2 needs
    // at least 12 and starts at offset 8; a shorter list leaves workArea unset.
    const size_t index = desktop.empty() ? 0 : desktop[0];
    if (areas.size() >= (index + 1) * 4) {
        const uint32_t* a = areas.data() + index * 4;
        out.workArea = QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3]));
    }
    return out;
}

QRect WindowDescriber::workArea(const QRect& monitor, const Reservations& reserved) const {
    const QRect& root = reserved.root;
    QRect area = monitor;
    // Both ranges include their ends, so touching in a single pixel row or column counts as
    // overlap.
    const auto spans = [](uint32_t start, uint32_t end, int from, int to) {
        return int(start) <= to && int(end) >= from;
    };
    // Each strut is measured from its edge of the root; it takes from this monitor only what
    // reaches into it along the span it declares.
    for (const auto& strut : reserved.struts) {
        // Taking the max means panels on one edge don't add up; the deepest wins. With the root at
        // 0, a left strut of 60 leaves a monitor starting at 1920 untouched, since max(1920, 60)
        // is 1920.
        if (strut[0] && spans(strut[4], strut[5], monitor.top(), monitor.bottom()))
            area.setLeft(std::max(area.left(), root.left() + int(strut[0])));
        // Inclusive edges again: a root right of 1919 less a strut of 60 gives 1859, which leaves
        // columns 0 to 1859, 1860 in all.
        if (strut[1] && spans(strut[6], strut[7], monitor.top(), monitor.bottom()))
            area.setRight(std::min(area.right(), root.right() - int(strut[1])));
        if (strut[2] && spans(strut[8], strut[9], monitor.left(), monitor.right()))
            area.setTop(std::max(area.top(), root.top() + int(strut[2])));
        if (strut[3] && spans(strut[10], strut[11], monitor.left(), monitor.right()))
            area.setBottom(std::min(area.bottom(), root.bottom() - int(strut[3])));
    }
    // One declared strut anywhere, even on another monitor, rules out this fallback.
    if (reserved.struts.empty() && reserved.workArea && reserved.workArea->intersects(monitor))
        area = reserved.workArea->intersected(monitor);
    // Struts that meet or cross leave an empty rectangle; callers then get the whole monitor
    // instead.
    return area.isEmpty() ? monitor : area;
}

} // namespace X11Capture
