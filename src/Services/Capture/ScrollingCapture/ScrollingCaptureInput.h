#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <functional>

// One scroll-wheel event anywhere on the desktop. Line deltas come from wheel buttons (one line
// per click), precise deltas in points from smooth-scroll valuators. Positive y scrolls down the
// page (the content moves up, new rows come in at the bottom), as the stitcher's expected steps count.
struct ScrollingCaptureScrollEvent {
    double deltaX = 0;
    double deltaY = 0;
    bool hasPreciseDeltas = false;
    bool isSynthetic = false; // posted by our own automatic scrolling
    QPointF pointer;          // global y-up points, read when the event arrived
};

// Observes scroll-wheel events of every application while started; never takes them.
class ScrollingCaptureScrollMonitor {
public:
    virtual ~ScrollingCaptureScrollMonitor() = default;
    virtual bool start(std::function<void(const ScrollingCaptureScrollEvent&)> onScroll) = 0;
    virtual void stop() = 0;
};

// What the owner of the region borders follows, in global y-up points.
struct ScrollingCaptureRegionCallbacks {
    std::function<void(const QRectF&)> didMove;
    std::function<void()> didFinishMoving;
    std::function<void(const QRectF&)> didReselect;
    std::function<void(const QRectF&)> didResize;
    std::function<void()> didFinishResizing;
};

// The border around the session's region, one window per monitor; the border lies outside the
// region, so it never enters a frame.
class ScrollingCaptureRegionOverlays {
public:
    virtual ~ScrollingCaptureRegionOverlays() = default;
    // Replaces any shown borders with new ones around `rect`, interactive.
    virtual void show(const QRectF& rect, ScrollingCaptureRegionCallbacks callbacks) = 0;
    virtual void updateHighlight(const QRectF& rect) = 0;
    virtual void setInteractionEnabled(bool enabled) = 0;
    virtual void close() = 0;
    virtual QList<QWidget*> windows() const = 0;
};
