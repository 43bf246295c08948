/*
 * Builds the window snapshot from the window manager's client list, with an EwmhWindowDescriber
 * reading each window. Without a connection the snapshot is empty.
 */
#include "X11DesktopWindowList.h"

#include "Platform/X11/EwmhWindowDescriber.h"
#include "Platform/X11/XcbConnection.h"
#include "Platform/X11/XcbProperties.h"

#include <algorithm>

DesktopWindowSnapshot X11DesktopWindowList::snapshot() {
    DesktopWindowSnapshot snapshot;
    const XcbConnection connection;
    if (!connection.isConnected())
        return snapshot;
    EwmhWindowDescriber describer(connection.get(), connection.screen()->root);

    // Only what the window manager lists: without one there is no desktop to speak of.
    const auto clients =
        XcbProperties::clientListStacking(connection.get(), describer.atoms(), connection.screen()->root);
    for (const xcb_window_t window : clients) {
        const EwmhWindow described = describer.describe(window);
        WindowInfo info;
        // A window without a class stays in the list with no owner. A missing process ID becomes
        // 0.
        info.windowID = window;
        // The class names the application.
        if (!described.wmClassName.isEmpty())
            info.owningApplication = RunningApplicationInfo{described.wmClassName, described.pid.value_or(0)};
        if (described.type == EwmhWindowType::desktop)
            info.windowLayer = WindowInfo::desktopLayer;
        info.isOnScreen = described.isOnScreen();

        // Class and process ID are compared together, so two processes of one class are two
        // entries, while several windows of one process give one. The first window met sets the
        // application's place.
        if (info.owningApplication && std::find(snapshot.applications.begin(), snapshot.applications.end(),
                                                *info.owningApplication) == snapshot.applications.end())
            snapshot.applications.push_back(*info.owningApplication);
        snapshot.windows.push_back(info);
    }
    return snapshot;
}
