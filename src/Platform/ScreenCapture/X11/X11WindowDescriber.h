#pragma once

#include "Platform/ScreenCapture/ScreenCaptureTypes.h"
#include "X11CaptureConnection.h"

#include "Platform/X11/EwmhWindowDescriber.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace X11Capture {

// The shared EWMH describer seen as capture windows, plus the struts of the panels. Geometry in
// root pixels.
class WindowDescriber {
public:
    explicit WindowDescriber(Connection& x) : m_x(x) {}

    // Every field of the window as it is now; an empty frame when it is gone.
    CaptureWindow describe(xcb_window_t w, bool includesShadow = false);
    // The window's client rectangle in root coordinates.
    std::optional<QRect> clientRect(xcb_window_t w);
    // Decorations the window manager draws belong to the frame; client-side shadows do only
    // when `includesShadow`.
    QRect visibleFrame(xcb_window_t w, const QRect& client, bool includesShadow);
    CaptureWindowType windowType(xcb_window_t w);

    // The managed windows, bottom to top (_NET_CLIENT_LIST_STACKING, else the root's children).
    std::vector<xcb_window_t> clientsBottomToTop();
    // Open override-redirect popup and dropdown menus, front to back; the window manager lists
    // none of them.
    std::vector<xcb_window_t> openMenusTopToBottom();
    // The root's child that holds `w`: the window manager's frame, or `w` itself.
    xcb_window_t topLevelAncestor(xcb_window_t w);

    // What panels reserve: every _NET_WM_STRUT_PARTIAL (the older _NET_WM_STRUT as one), 12
    // values each, and the current desktop's _NET_WORKAREA for when none declares a strut.
    struct Reservations {
        std::vector<std::array<uint32_t, 12>> struts;
        std::optional<QRect> workArea;
        QRect root; // the root's bounds when read: struts are measured from its edges
    };
    Reservations reservations();
    // A monitor less what the panels reserve on it.
    QRect workArea(const QRect& monitor, const Reservations& reserved) const;

    std::optional<qint32> pid(xcb_window_t w);

private:
    EwmhWindowDescriber& ewmh();

    Connection& m_x;
    std::once_flag m_ewmhOnce;
    std::unique_ptr<EwmhWindowDescriber> m_ewmh;
};

} // namespace X11Capture
