#include "DisplayDirectory.h"

#include "Platform/X11/XcbRandr.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace {

DisplayDirectory* g_override = nullptr;

class X11DisplayDirectory : public DisplayDirectory {
public:
    std::vector<Display> displays() const override {
        auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = native ? native->connection() : nullptr;
        std::vector<Display> out;
        if (!c)
            return out;
        for (const RandrMonitor& m : XcbRandr::monitors(c, 0))
            out.push_back(Display{m.name, m.id, m.isPrimary, m.frame});
        return out;
    }
};

} // namespace

DisplayDirectory& DisplayDirectory::system() {
    if (g_override)
        return *g_override;
    static X11DisplayDirectory directory;
    return directory;
}

void DisplayDirectory::setSystemOverride(DisplayDirectory* directory) {
    g_override = directory;
}
