#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// What the window system offers for capture. Geometry is in root coordinates (y down, origin at
// the root window's top-left) measured in points, the coordinates Qt gives widgets and the
// pointer: a monitor keeps its top-left pixel, and its size is its pixel size divided by the
// scale Qt applies to it (`scaleFactor`, 1 unless QT_SCALE_FACTOR or the like is set). Images
// are in pixels.

struct CaptureDisplay {
    quint32 displayID = 0;  // RandR output of the monitor, or the monitor's name atom without one
    QString name;           // RandR monitor name ("DP-1", "screen")
    QRect frame;            // root coordinates, points
    double scaleFactor = 1; // pixels per point
    bool isPrimary = false;
    QRect visibleFrame{}; // the frame less what panels reserve (struts, _NET_WORKAREA), points
    // Root pixels; empty where the backend has none. On a scaled monitor the frame's size in
    // points is rounded, so only this says where its last pixel lies.
    QRect pixelFrame{};

    bool operator==(const CaptureDisplay&) const = default;
};

enum class CaptureWindowType {
    normal,
    desktop,
    dock,
    dialog,
    utility,
    toolbar,
    menu,
    splash,
    notification,
    other,
    popupMenu,
    dropdownMenu // override-redirect menus: context menus, tray and panel menus
};

struct CaptureWindow {
    quint32 windowID = 0;      // the client window
    QRect frame;               // visible outer frame in root coordinates (decorations in, CSD shadows out)
    QString title;             // _NET_WM_NAME, else WM_NAME
    QString wmClassInstance;   // first string of WM_CLASS
    QString wmClassName;       // second string of WM_CLASS
    std::optional<qint32> pid; // through X-Resource, else _NET_WM_PID
    CaptureWindowType type = CaptureWindowType::normal;
    int layer = 0;           // 0 for ordinary windows; desktop windows below, docks and above-states higher
    bool isOnScreen = false; // mapped and viewable, not hidden or minimised

    bool operator==(const CaptureWindow&) const = default;
};

// The layer of override-redirect popup and dropdown menus, above every managed window.
inline constexpr int popUpMenuWindowLayer = 101;

struct CaptureApplication {
    qint32 processID = 0;
    QString bundleIdentifier; // WM_CLASS class name, the desktop file's usual id
    QString applicationName;

    bool operator==(const CaptureApplication&) const = default;
};

struct ShareableContent {
    std::vector<CaptureDisplay> displays; // the monitor list, primary first
    std::vector<CaptureWindow> windows;   // front to back
    std::vector<CaptureApplication> applications;
};

// Which display to capture and which windows to leave out of it.
struct ContentFilter {
    CaptureDisplay display;
    std::vector<qint32> excludedProcessIDs;
    std::vector<quint32> exceptingWindowIDs; // kept even though their process is excluded
    std::vector<quint32> excludedWindowIDs;  // left out whatever their process
    double pointPixelScale = 1;
    // Not empty: only these windows, their own pixels over black where the window system can
    // read them (a compositing manager runs); what the screen shows otherwise.
    std::vector<quint32> includedWindowIDs;

    bool excludesAnything() const { return !excludedProcessIDs.empty() || !excludedWindowIDs.empty(); }
    // Whether a window of that process is left out of the image.
    bool excludes(std::optional<qint32> pid, quint32 windowID) const;
};

// How one window's own image is taken.
struct WindowImageOptions {
    bool includesShadow = true; // client-side shadows around the frame stay in the image
    bool showsCursor = false;
};

// How one still or one stream frame is taken.
struct StreamConfiguration {
    int width = 0; // output pixels; 0 takes the source size
    int height = 0;
    std::optional<QRectF> sourceRect; // display-local points, top-left origin; absent: whole display
    bool showsCursor = false;
    bool ignoreShadowsSingleWindow = false;
    std::optional<QString> colorSpaceName;
    quint32 pixelFormat = 0x42475241; // 'BGRA'
    int queueDepth = 2;
    double minimumFrameInterval = 0; // seconds between stream frames
};

struct PlatformCaptureError {
    QString description;
    bool operator==(const PlatformCaptureError&) const = default;
};

struct CursorImage {
    QImage image; // premultiplied ARGB, pixels
    QPoint hotspot;
    QPoint position; // root coordinates of the hotspot, pixels
};
