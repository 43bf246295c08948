#pragma once

#include <QRectF>
#include <functional>

// The border around the session's region on every monitor, drawn outside the region. While
// interactive the user may move, resize or re-select the region; the owner answers each change
// with `update`. Global y-up points. Main thread.
class ScrollingCaptureRegionOverlays {
public:
    struct Callbacks {
        std::function<void(QRectF)> regionChanged; // a move, resize or new selection
        std::function<void()> cancelRequested;
    };
    virtual ~ScrollingCaptureRegionOverlays() = default;
    virtual void show(QRectF rect, Callbacks callbacks) = 0;
    virtual void update(QRectF rect) = 0;
    virtual void setInteractionEnabled(bool enabled) = 0;
    virtual void close() = 0;
};
