#pragma once

#include "Platform/ScreenCapture/ScreenCaptureTypes.h"

#include <QSet>
#include <QString>
#include <vector>

// Tells the capture and recording engines which applications and windows of a window-list
// snapshot draw the desktop icons and the desktop widgets. It selects and keeps no state.
//
// The Finder's part falls to the desktop host: whichever application owns a desktop-type
// window (a file manager drawing the icons, or a desktop shell). Excluding it as a whole takes
// the icons away; its visible ordinary windows are given back as exceptions. A window's owning
// application is the listed application of its process.
class DesktopIconManager {
public:
    static DesktopIconManager& shared();

    // WM_CLASS classes of the widget hosts, compared exactly.
    static const QSet<QString>& widgetBundleIDs();
    // Identifiers of the applications that own a desktop-type window, widget hosts left out.
    static QSet<QString> desktopHostBundleIDs(const ShareableContent& content);

    std::vector<CaptureApplication> getFinderApps(const ShareableContent& content) const;
    std::vector<CaptureWindow> getVisibleFinderWindows(const ShareableContent& content) const;
    std::vector<CaptureApplication> getWidgetApps(const ShareableContent& content) const;
    std::vector<CaptureWindow> getDesktopIconWindows(const ShareableContent& content) const;
    std::vector<CaptureWindow> getWidgetWindows(const ShareableContent& content) const;

    // What both engines leave out for the two settings: the applications to exclude, the windows
    // given back from them, and the window-level selection for a filter that excludes windows.
    struct Exclusions {
        std::vector<qint32> excludedProcessIDs;
        std::vector<quint32> exceptedWindowIDs;
        std::vector<quint32> excludedWindowIDs;
    };
    Exclusions exclusions(const ShareableContent& content, bool desktopIcons, bool desktopWidgets) const;
};
