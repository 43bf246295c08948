#include "DisplayDirectory.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace {

DisplayDirectory* g_override = nullptr;

template <typename T> struct Reply {
    T* p;
    explicit Reply(T* r) : p(r) {}
    ~Reply() { std::free(p); }
    explicit operator bool() const { return p != nullptr; }
};

class X11DisplayDirectory : public DisplayDirectory {
public:
    std::vector<Display> displays() const override {
        std::vector<Display> out;
        auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = native ? native->connection() : nullptr;
        if (!c)
            return out;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (!screen)
            return out;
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
                Reply<xcb_get_atom_name_reply_t> n(
                    xcb_get_atom_name_reply(c, xcb_get_atom_name(c, m->name), nullptr));
                if (n)
                    d.name =
                        QString::fromUtf8(xcb_get_atom_name_name(n.p), xcb_get_atom_name_name_length(n.p));
                out.push_back(d);
            }
        }
        if (out.empty())
            out.push_back(Display{QStringLiteral("screen"), 1, true});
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
