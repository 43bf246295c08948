#pragma once

#include "Services/Capture/FrozenDisplaySnapshot.h"

// A display of the capture engine's screen list by its number and frame (global y-up points).
inline CaptureScreen screen(quint32 id, QRectF frame) {
    CaptureScreen s;
    s.displayID = id;
    s.frame = frame;
    return s;
}
