#pragma once

#include <QPoint>

// The pointer as the selection overlays steer it: hiding the cursor while an overlay draws its
// own, and moving the pointer back where it was. Main thread.
class PointerControl {
public:
    virtual ~PointerControl() = default;

    // Counted: every hide needs one show.
    virtual void hideCursor() = 0;
    virtual void showCursor() = 0;
    // Root coordinates (y down).
    virtual void warpPointer(QPoint rootPoint) = 0;
    // True when a hidden cursor stays hidden while another application is active.
    virtual bool hidesCursorInBackground() const = 0;

    // The one the application installed (a test installs its double); one that does nothing
    // until then.
    static PointerControl& shared();
    static void setSharedOverride(PointerControl* control);
};
