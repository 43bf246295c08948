#pragma once

#include "Platform/ScreenCapture/PointerControl.h"

#include <memory>

// XFixes cursor hiding and xcb pointer warping over a connection of its own, kept for the life of
// the object: the server shows a client's hidden cursor again when that client disconnects.
class X11PointerControl : public PointerControl {
public:
    X11PointerControl();
    ~X11PointerControl() override;

    void hideCursor() override;
    void showCursor() override;
    void warpPointer(QPoint rootPoint) override;
    // XFixes hides the cursor for the whole screen, whichever window has the focus.
    bool hidesCursorInBackground() const override;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
