#pragma once

#include "Platform/ScreenCapture/ScreenCaptureTypes.h"
#include "X11CaptureConnection.h"

#include <QMutex>
#include <QRect>
#include <expected>
#include <memory>
#include <xcb/shm.h>

namespace X11Capture {

// Reads pixels of a drawable through MIT-SHM (plain GetImage where SHM is missing or refused).
// Segments are reused: one free segment is kept per display size, so repeated grabs of a display
// allocate nothing, and `releaseIdle` hands back those nobody used for a while. A grab takes its
// segment out of the pool for its duration, so grabs on several threads never share a buffer.
class ShmGrabber {
public:
    explicit ShmGrabber(Connection& x) : m_x(x) {}
    ~ShmGrabber();
    ShmGrabber(const ShmGrabber&) = delete;
    ShmGrabber& operator=(const ShmGrabber&) = delete;

    // `rect` in the drawable's coordinates. Depth-24 pixels (or all, with `forceOpaque`) get
    // alpha 255, as their padding byte is undefined. `keepSegmentBytes`: the size of the display
    // this grab belongs to, whose segment stays for the next grab; 0 for one-off grabs.
    std::expected<QImage, PlatformCaptureError> grab(xcb_drawable_t drawable, const QRect& rect,
                                                     bool forceOpaque, size_t keepSegmentBytes = 0);
    // A recording stream's grab: the image is the segment itself (no copy), lent until the last
    // copy of the image is gone; at most `maxLent` are out at once, and `std::nullopt` says all
    // are (the caller skips the frame). Depth-24 padding bytes stay as the server left them, so
    // the image is RGB32 whose alpha byte nobody may read. Images must not outlive the grabber's
    // connection; those still out when the grabber goes only unmap their memory.
    std::expected<std::optional<QImage>, PlatformCaptureError> grabLent(xcb_drawable_t drawable,
                                                                        const QRect& rect, int maxLent);
    // Reads `rect` of `drawable` into `into` (32 bits a pixel) at `at`, with no image of its own
    // between; depth-24 padding bytes stay as the server left them, as grabLent leaves them.
    // `keepSegmentBytes` as for grab. False when it cannot be read.
    bool grabInto(xcb_drawable_t drawable, const QRect& rect, QImage& into, const QPoint& at,
                  size_t keepSegmentBytes);
    // Releases the free segments unused for `idleMs` or longer.
    void releaseIdle(qint64 idleMs);
    // Free segments held now (for tests and benchmarks).
    int freeSegmentCount() const;

private:
    struct Segment {
        xcb_shm_seg_t seg = 0;
        void* addr = nullptr;
        size_t size = 0;
        qint64 lastUse = 0;
        bool pooled = false; // lent by the pool: goes back to it whatever the grab's size
    };
    struct Lending;
    std::optional<Segment> acquire(size_t needed, size_t keepBytes);
    std::optional<Segment> attach(size_t size);
    // The depth of the pixels read into the segment, 0 when the server refused.
    uint8_t readInto(const Segment& segment, xcb_drawable_t drawable, const QRect& rect);
    void giveBack(Segment segment, bool keep);
    void release(const Segment& segment);

    Connection& m_x;
    mutable QMutex m_mutex;
    std::vector<Segment> m_free;
    std::shared_ptr<Lending> m_lending;
};

} // namespace X11Capture
