#include "ScreenCaptureAccess.h"

#include <cstdlib>
#include <string_view>

// preflight and attachedScreenCount ask the display server: the backend the build chose defines them.
namespace ScreenCaptureAccess {

bool isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && std::string_view(type) == "wayland")
        return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland;
}

} // namespace ScreenCaptureAccess
