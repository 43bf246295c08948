#include "WindowSystem.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>
#include <QWindow>

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* connection(int* screenNumber) {
    auto* native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native)
        return nullptr;
    if (screenNumber)
        *screenNumber = 0; // Qt uses the default screen of the display
    return native->connection();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

} // namespace

namespace WindowSystem {

bool hasCompositingManager() {
    int screen = 0;
    xcb_connection_t* c = connection(&screen);
    if (!c)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_atom_t selection = atom(c, name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

void keepAboveEverything(QWidget* window) {
    if (!window)
        return;
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setWindowFlag(Qt::X11BypassWindowManagerHint, true);
}

bool waitUntilUnmapped(const QList<QWidget*>& windows, int timeoutMs) {
    xcb_connection_t* c = connection(nullptr);
    if (!c)
        return true;
    QList<xcb_window_t> ids;
    for (QWidget* w : windows)
        if (w && w->windowHandle() && w->internalWinId())
            ids.append(xcb_window_t(w->internalWinId()));
    xcb_flush(c);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool viewable = false;
        for (xcb_window_t id : ids) {
            xcb_get_window_attributes_reply_t* reply =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
            if (reply && reply->map_state == XCB_MAP_STATE_VIEWABLE)
                viewable = true;
            std::free(reply);
        }
        if (!viewable)
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
}

} // namespace WindowSystem
