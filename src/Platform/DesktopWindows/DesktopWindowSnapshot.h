#pragma once

#include <QString>
#include <optional>
#include <vector>

// One running application as the window list shows it. On X11 its identifier is the class
// part of WM_CLASS (the reverse-DNS name where the application sets one).
struct RunningApplicationInfo {
    QString bundleIdentifier;
    qint64 processID = 0;

    bool operator==(const RunningApplicationInfo&) const = default;
};

struct WindowInfo {
    // The layer of ordinary application windows.
    static constexpr int normalLayer = 0;
    // The layer of windows that draw the desktop and its icons (_NET_WM_WINDOW_TYPE_DESKTOP).
    static constexpr int desktopLayer = 1;

    quint32 windowID = 0;
    std::optional<RunningApplicationInfo> owningApplication;
    int windowLayer = normalLayer;
    bool isOnScreen = false;

    bool operator==(const WindowInfo&) const = default;
};

// The running applications and their windows, each list in the window manager's stacking order.
struct DesktopWindowSnapshot {
    std::vector<RunningApplicationInfo> applications;
    std::vector<WindowInfo> windows;
};

class DesktopWindowList {
public:
    virtual ~DesktopWindowList() = default;
    virtual DesktopWindowSnapshot snapshot() = 0;
};
