#pragma once

// Screen-capture permission and display presence, answered straight from the X server so that
// they work before (and without) a Qt application object.
namespace ScreenCaptureAccess {

// True when an X connection to $DISPLAY opens and a pixel of the root window can be read.
// On X11 that is the whole of the screen-capture permission. Never prompts.
bool preflight();

// Number of monitors the X server reports through RandR; 0 when no display can be opened.
int attachedScreenCount();

// True in a Wayland session, where X11 (even through XWayland) cannot read other applications' pixels.
bool isWaylandSession();

} // namespace ScreenCaptureAccess
