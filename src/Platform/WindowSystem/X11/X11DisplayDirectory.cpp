/*
 * Copies each RandR monitor into a Display in the order received; with no QGuiApplication, or on a
 * platform other than X11, there is no connection and the list is empty.
 */
#include "X11DisplayDirectory.h"

#include "Platform/X11/XcbRandr.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

std::vector<DisplayDirectory::Display> X11DisplayDirectory::displays() const {
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = native ? native->connection() : nullptr;
    std::vector<Display> out;
    if (!c)
        return out;
    for (const RandrMonitor& m : XcbRandr::monitors(c, 0))
        out.push_back(Display{m.name, m.id, m.isPrimary, m.frame});
    return out;
}
