#pragma once

// What a capture leaves out of its image: the desktop's icons and widgets (CaptureSettings) and
// this application's own windows.
struct CaptureExclusions {
    bool desktopIcons = false;
    bool desktopWidgets = false;
    bool ownApplication = false;

    // Desktop icons and widgets can only be left out of content that lists the desktop's windows.
    bool needsDesktopWindows() const { return desktopIcons || desktopWidgets; }
    bool operator==(const CaptureExclusions&) const = default;
};
