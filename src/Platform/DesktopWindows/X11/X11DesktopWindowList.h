#pragma once

#include "Platform/DesktopWindows/DesktopWindowSnapshot.h"

// The EWMH client list of the X server in $DISPLAY: WM_CLASS, _NET_WM_PID, the window type
// (desktop windows on their own layer) and whether the window is mapped and not hidden.
class X11DesktopWindowList : public DesktopWindowList {
public:
    DesktopWindowSnapshot snapshot() override;
};
