#include "DisplayDirectory.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace {

DisplayDirectory* g_override = nullptr;

template <typename T> struct Reply {
    T* p;
    explicit Reply(T* r) : p(r) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    explicit operator bool() const { return p != nullptr; }
};

// A request of an extension the server lacks would close the connection: ask first.
bool hasRandr15(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return false;
    Reply<xcb_randr_query_version_reply_t> v(
        xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    return v && (v.p->major_version > 1 || (v.p->major_version == 1 && v.p->minor_version >= 5));
}

class X11DisplayDirectory : public DisplayDirectory {
public:
    std::vector<Display> displays() const override {
        auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = native ? native->connection() : nullptr;
        return c ? randrMonitors(c, 0) : std::vector<Display>{};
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

std::vector<DisplayDirectory::Display> DisplayDirectory::randrMonitors(xcb_connection_t* c,
                                                                       int screenNumber) {
    std::vector<Display> out;
    if (!c || xcb_connection_has_error(c))
        return out;
    auto roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && roots.rem; ++i)
        xcb_screen_next(&roots);
    const xcb_screen_t* screen = roots.rem ? roots.data : nullptr;
    if (!screen)
        return out;
    if (hasRandr15(c)) {
        Reply<xcb_randr_get_monitors_reply_t> r(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr));
        if (r) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(r.p); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                Display d;
                const int outputs = xcb_randr_monitor_info_outputs_length(m);
                d.displayID = outputs > 0 ? xcb_randr_monitor_info_outputs(m)[0] : m->name;
                d.isPrimary = m->primary;
                d.frame = QRect(m->x, m->y, m->width, m->height);
                Reply<xcb_get_atom_name_reply_t> n(
                    xcb_get_atom_name_reply(c, xcb_get_atom_name(c, m->name), nullptr));
                if (n)
                    d.name =
                        QString::fromUtf8(xcb_get_atom_name_name(n.p), xcb_get_atom_name_name_length(n.p));
                out.push_back(d);
            }
        }
    }
    if (out.empty())
        out.push_back(Display{QStringLiteral("screen"), 1, true,
                              QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels)});
    // The primary monitor leads the list, as the main screen does.
    std::stable_partition(out.begin(), out.end(), [](const Display& d) { return d.isPrimary; });
    out.front().isPrimary = true;
    return out;
}
