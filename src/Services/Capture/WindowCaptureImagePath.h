#pragma once

#include "AreaSelectionBackdrop.h"

// Which source a window capture takes its picture from.
enum class WindowCaptureImagePath {
    shareableWindow,            // the window's own pixels (Composite), whatever its kind
    retainedMenuBarPopover,     // the image of an open menu taken when the selection started
    coreGraphicsMenuBarPopover, // a menu no longer listed: its own pixels read now
    areaCapture,                // the screen's pixels of the window's frame
};

namespace WindowCaptureImagePaths {
inline WindowCaptureImagePath resolve(WindowCaptureTargetKind targetKind, bool hasShareableWindow,
                                      bool hasRetainedMenuBarPopover) {
    if (hasShareableWindow)
        return WindowCaptureImagePath::shareableWindow;
    if (targetKind == WindowCaptureTargetKind::menuBarPopover)
        return hasRetainedMenuBarPopover ? WindowCaptureImagePath::retainedMenuBarPopover
                                         : WindowCaptureImagePath::coreGraphicsMenuBarPopover;
    return WindowCaptureImagePath::areaCapture;
}
} // namespace WindowCaptureImagePaths
