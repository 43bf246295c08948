#pragma once

#include "Platform/DesktopWindows/DesktopWindowSnapshot.h"

#include <QSet>
#include <QString>
#include <vector>

// Tells the capture and recording engines which applications and windows of a window-list
// snapshot draw the desktop icons and the desktop widgets. It selects and keeps no state.
//
// The Finder's part falls to the desktop host: whichever application owns a desktop-type
// window (a file manager drawing the icons, or a desktop shell). Excluding it as a whole takes
// the icons away; its visible ordinary windows are given back as exceptions.
class DesktopIconManager {
public:
    static DesktopIconManager& shared();

    // WM_CLASS classes of the widget hosts, compared exactly.
    static const QSet<QString>& widgetBundleIDs();
    // Identifiers of the applications that own a desktop-type window, widget hosts left out.
    static QSet<QString> desktopHostBundleIDs(const DesktopWindowSnapshot& content);

    std::vector<RunningApplicationInfo> getFinderApps(const DesktopWindowSnapshot& content) const;
    std::vector<WindowInfo> getVisibleFinderWindows(const DesktopWindowSnapshot& content) const;
    std::vector<RunningApplicationInfo> getWidgetApps(const DesktopWindowSnapshot& content) const;
    std::vector<WindowInfo> getDesktopIconWindows(const DesktopWindowSnapshot& content) const;
    std::vector<WindowInfo> getWidgetWindows(const DesktopWindowSnapshot& content) const;
};
