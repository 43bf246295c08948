#pragma once

#include <QRectF>

class RecordingRegionOverlayWindow;

// What the owner of the region overlays follows: each step of a move or resize, the end of a
// drag, a new selection and a right click. Rectangles are global y-up points. The overlay never
// changes its selection itself: the owner answers with `updateHighlightRect` on every overlay.
class RecordingRegionOverlayDelegate {
public:
    virtual ~RecordingRegionOverlayDelegate() = default;
    virtual void overlayDidMoveRegion(RecordingRegionOverlayWindow* overlay, const QRectF& rect) = 0;
    virtual void overlayDidFinishMoving(RecordingRegionOverlayWindow* overlay) = 0;
    virtual void overlayDidReselect(RecordingRegionOverlayWindow* overlay, const QRectF& rect) = 0;
    virtual void overlayDidResizeRegion(RecordingRegionOverlayWindow* overlay, const QRectF& rect) = 0;
    virtual void overlayDidFinishResizing(RecordingRegionOverlayWindow* overlay) = 0;
    virtual void overlayDidRequestCancel(RecordingRegionOverlayWindow*) {}
};
