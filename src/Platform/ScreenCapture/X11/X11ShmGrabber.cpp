/*
 * Reads rectangles of X drawables into QImages, through shared memory where the server offers it
 * and a plain GetImage otherwise. A segment is taken from a pool or newly attached, filled by the
 * server, and then either copied from and returned, or lent out as the pixels of the image itself.
 * Copying grabs and lending grabs keep separate pools: the first under the grabber's own mutex,
 * the second in a shared Lending that outlives the grabber while images still point into it. Where
 * both mutexes are held, the grabber's is taken first. Idle segments stay attached until
 * releaseIdle or the destructor lets them go.
 */
#include "X11ShmGrabber.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

namespace X11Capture {

namespace {

// Milliseconds since the first call, from one clock for the whole process, so lastUse stamps made
// on different threads can be compared.
qint64 nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

PlatformCaptureError refused() {
    return {QStringLiteral("The X server refused to read the screen")};
}

} // namespace

// The segments of a recording stream: lent ones come back through their image's clean-up, which
// may run on any thread and after the grabber is gone.
struct ShmGrabber::Lending {
    // Guards the three fields below; clean-ups on other threads take it without touching the
    // grabber's own mutex.
    std::mutex mutex;
    ShmGrabber* grabber = nullptr; // null once the grabber is gone
    std::vector<Segment> free;
    // Segments out of the pool: those under live images and those a grab is still filling.
    int lent = 0;

    // One image's hold on its segment. The shared pointer keeps the Lending, and so its mutex,
    // alive until the last image is gone.
    struct Loan {
        std::shared_ptr<Lending> lending;
        Segment segment;
    };
    // The loan is declared before the lock, so the mutex is unlocked before the loan dies; the
    // loan may hold the last reference to the Lending that contains that mutex.
    static void giveBack(void* info) {
        std::unique_ptr<Loan> loan(static_cast<Loan*>(info));
        Lending& l = *loan->lending;
        std::lock_guard lock(l.mutex);
        --l.lent;
        if (l.grabber) {
            loan->segment.lastUse = nowMs();
            l.free.push_back(loan->segment);
        } else {
            shmdt(loan->segment.addr); // the server forgets it with the connection
        }
    }
};

ShmGrabber::~ShmGrabber() {
    QMutexLocker lock(&m_mutex);
    for (const Segment& s : m_free)
        release(s);
    m_free.clear();
    if (m_lending) {
        std::lock_guard lent(m_lending->mutex);
        for (const Segment& s : m_lending->free)
            release(s);
        m_lending->free.clear();
        // From here on, a returning image detaches its own segment instead of putting it back into
        // a pool nobody empties.
        m_lending->grabber = nullptr;
    }
}

// Ends both attachments, the server's and this process's; the memory itself goes with the last of
// them, as attach already marked the id for removal. The detach request is only queued here.
void ShmGrabber::release(const Segment& segment) {
    if (m_x.isOpen())
        xcb_shm_detach(m_x.c, segment.seg);
    shmdt(segment.addr);
}

// Prefers the tightest fit, so that a small grab leaves the large segment for the large one: with
// 8 MB and 32 MB free, a need of 4 MB takes the 8 MB one. When nothing fits, the new segment is at
// least keepBytes long, so that later, larger grabs can reuse it. Returns nothing when attaching
// fails.
std::optional<ShmGrabber::Segment> ShmGrabber::acquire(size_t needed, size_t keepBytes) {
    {
        QMutexLocker lock(&m_mutex);
        // The smallest free segment that fits.
        auto best = m_free.end();
        for (auto it = m_free.begin(); it != m_free.end(); ++it)
            if (it->size >= needed && (best == m_free.end() || it->size < best->size))
                best = it;
        if (best != m_free.end()) {
            Segment s = *best;
            // Remembered so that giveBack returns it to the pool even when the borrower did not
            // ask to keep it.
            s.pooled = true;
            m_free.erase(best);
            return s;
        }
    }
    return attach(std::max(needed, keepBytes));
}

std::optional<ShmGrabber::Segment> ShmGrabber::attach(size_t size) {
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return std::nullopt;
    void* addr = shmat(id, nullptr, 0);
    std::optional<Segment> out;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): shmat's failure value is the address -1.
    if (addr != reinterpret_cast<void*>(-1)) {
        const xcb_shm_seg_t seg = xcb_generate_id(m_x.c);
        // The checked request waits for the server's answer, so the server is attached (or has
        // refused) before the id is marked for removal below. The last argument leaves the segment
        // writable for the server, which has to put the pixels there.
        Reply<xcb_generic_error_t> err(xcb_request_check(m_x.c, xcb_shm_attach_checked(m_x.c, seg, id, 0)));
        if (!err)
            out = Segment{seg, addr, size, nowMs()};
        else
            shmdt(addr);
    }
    shmctl(id, IPC_RMID, nullptr); // freed once every attachment is gone
    return out;
}

void ShmGrabber::giveBack(Segment segment, bool keep) {
    segment.lastUse = nowMs();
    // A one-off grab (the readability probe before every capture) may borrow the display's kept
    // segment; dropping it would make the next capture attach a fresh one.
    keep = keep || segment.pooled;
    segment.pooled = false;
    QMutexLocker lock(&m_mutex);
    // At most one free segment of each size is kept. Two 1920x1080 grabs running at once each hold
    // 8294400 bytes; the first to finish is pooled, the second is released.
    const bool sameSizeFree =
        std::any_of(m_free.begin(), m_free.end(), [&](const Segment& s) { return s.size == segment.size; });
    if (!keep || sameSizeFree) {
        release(segment);
        return;
    }
    m_free.push_back(segment);
}

void ShmGrabber::releaseIdle(qint64 idleMs) {
    const qint64 now = nowMs();
    QMutexLocker lock(&m_mutex);
    auto idle = [&](const Segment& s) {
        if (now - s.lastUse < idleMs)
            return false;
        release(s);
        return true;
    };
    std::erase_if(m_free, idle);
    if (m_lending) {
        std::lock_guard lent(m_lending->mutex);
        std::erase_if(m_lending->free, idle);
    }
    // The detach requests have no reply to wait for; without the flush they could sit in the
    // output buffer, and the server would hold on to the memory.
    if (m_x.isOpen())
        xcb_flush(m_x.c);
}

int ShmGrabber::freeSegmentCount() const {
    QMutexLocker lock(&m_mutex);
    int count = int(m_free.size());
    if (m_lending) {
        std::lock_guard lent(m_lending->mutex);
        count += int(m_lending->free.size());
    }
    return count;
}

// Has the server write the rectangle to the start of the segment, which must hold width * height *
// 4 bytes. Waiting for the reply means the pixels are there on return. Gives the drawable's depth,
// or 0 when the request failed.
uint8_t ShmGrabber::readInto(const Segment& segment, xcb_drawable_t drawable, const QRect& rect) {
    xcb_connection_t* c = m_x.c;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, drawable, rect.x(), rect.y(), rect.width(), rect.height(), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment.seg, 0),
        &error));
    Reply<xcb_generic_error_t> err(error);
    return r && !err ? r->depth : 0;
}

bool ShmGrabber::grabInto(xcb_drawable_t drawable, const QRect& rect, QImage& into, const QPoint& at,
                          size_t keepSegmentBytes) {
    // The row copies below assume 4 bytes a pixel and do no clipping, so the whole rectangle has
    // to fit at `at`.
    if (!m_x.isOpen() || rect.isEmpty() || into.depth() != 32 ||
        !into.rect().contains(QRect(at, rect.size())))
        return false;
    std::optional<Segment> segment =
        m_x.hasShm ? acquire(size_t(rect.width()) * rect.height() * 4, keepSegmentBytes) : std::nullopt;
    // No shared memory to be had: go through an image of its own and copy that in, at the price of
    // a second copy.
    if (!segment) {
        auto pixels = grab(drawable, rect, false, keepSegmentBytes);
        if (!pixels)
            return false;
        for (int y = 0; y < rect.height(); ++y)
            std::memcpy(into.scanLine(at.y() + y) + size_t(at.x()) * 4, pixels->constScanLine(y),
                        size_t(rect.width()) * 4);
        return true;
    }
    const uint8_t depth = readInto(*segment, drawable, rect);
    if (depth == 24 || depth == 32) {
        const auto* source = static_cast<const uint8_t*>(segment->addr);
        const size_t line = size_t(rect.width()) * 4;
        for (int y = 0; y < rect.height(); ++y)
            std::memcpy(into.scanLine(at.y() + y) + size_t(at.x()) * 4, source + size_t(y) * line, line);
    }
    // Only after the copy: once it is back in the pool, another grab may take the segment and
    // overwrite it.
    giveBack(*segment, keepSegmentBytes > 0);
    return depth == 24 || depth == 32;
}

// The image returned uses the segment's memory directly, so nothing is copied, and the segment
// comes back when the last copy of the image goes. An empty optional is no error: maxLent segments
// are still in use. With a maxLent of 3 and three images alive, a fourth call gets nothing until
// one of them is dropped. Without shared memory the pixels are copied and no limit applies.
std::expected<std::optional<QImage>, PlatformCaptureError>
ShmGrabber::grabLent(xcb_drawable_t drawable, const QRect& rect, int maxLent) {
    if (!m_x.isOpen())
        return std::unexpected(PlatformCaptureError{QStringLiteral("No X11 display is available")});
    if (rect.isEmpty())
        return std::unexpected(PlatformCaptureError{QStringLiteral("The capture rectangle is empty")});
    if (!m_x.hasShm) {
        auto copied = grab(drawable, rect, true);
        if (!copied)
            return std::unexpected(copied.error());
        return std::optional(std::move(*copied));
    }
    const size_t needed = size_t(rect.width()) * size_t(rect.height()) * 4;
    std::shared_ptr<Lending> lending;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_lending) {
            m_lending = std::make_shared<Lending>();
            m_lending->grabber = this;
        }
        lending = m_lending;
    }
    std::optional<Segment> segment;
    {
        std::lock_guard lock(lending->mutex);
        // Segments of another size belong to an earlier stream.
        std::erase_if(lending->free, [&](const Segment& s) {
            if (s.size == needed)
                return false;
            release(s);
            return true;
        });
        if (!lending->free.empty()) {
            segment = lending->free.back();
            lending->free.pop_back();
        } else if (lending->lent + int(lending->free.size()) >= maxLent) {
            return std::optional<QImage>();
        }
        // Counted before the segment is attached, outside the lock, so that calls running at the
        // same time cannot pass the limit together; a failed attach takes it back.
        ++lending->lent;
    }
    if (!segment)
        segment = attach(needed);
    if (!segment) {
        std::lock_guard lock(lending->mutex);
        --lending->lent;
        return std::unexpected(refused());
    }
    auto loan = std::make_unique<Lending::Loan>(Lending::Loan{lending, *segment});
    const uint8_t depth = readInto(*segment, drawable, rect);
    if (depth != 24 && depth != 32) {
        // Runs the clean-up by hand, as no image will: the count drops and the segment returns to
        // the pool.
        Lending::giveBack(loan.release());
        return std::unexpected(refused());
    }
    // The image's clean-up owns the loan from here. RGB32 ignores the fourth byte, so the
    // undefined padding needs no pass over the pixels.
    Lending::Loan* info = loan.release();
    return std::optional(QImage(static_cast<uchar*>(segment->addr), rect.width(), rect.height(),
                                qsizetype(rect.width()) * 4, QImage::Format_RGB32, &Lending::giveBack, info));
}

std::expected<QImage, PlatformCaptureError> ShmGrabber::grab(xcb_drawable_t drawable, const QRect& rect,
                                                             bool forceOpaque, size_t keepSegmentBytes) {
    if (!m_x.isOpen())
        return std::unexpected(PlatformCaptureError{QStringLiteral("No X11 display is available")});
    if (rect.isEmpty())
        return std::unexpected(PlatformCaptureError{QStringLiteral("The capture rectangle is empty")});
    const size_t needed = size_t(rect.width()) * size_t(rect.height()) * 4;
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::unexpected(PlatformCaptureError{QStringLiteral("Out of memory for the screen image")});

    xcb_connection_t* c = m_x.c;
    const uint8_t* source = nullptr;
    uint8_t depth = 0;
    std::optional<Segment> segment;
    Reply<xcb_get_image_reply_t> plain;
    if (m_x.hasShm)
        segment = acquire(needed, keepSegmentBytes);
    // A depth of 0 leaves `source` null, and the plain request below gets its try; the segment is
    // still held and is given back on every way out.
    if (segment)
        depth = readInto(*segment, drawable, rect);
    if (depth)
        source = static_cast<const uint8_t*>(segment->addr);
    if (!source) {
        xcb_generic_error_t* error = nullptr;
        plain.reset(xcb_get_image_reply(c,
                                        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, rect.x(),
                                                      rect.y(), rect.width(), rect.height(), ~0u),
                                        &error));
        Reply<xcb_generic_error_t> err(error);
        // The loop below reads `needed` bytes, so a shorter reply, as from a screen with 16 bits a
        // pixel, is turned away here.
        if (!plain || err || size_t(xcb_get_image_data_length(plain.get())) < needed) {
            if (segment)
                giveBack(*segment, keepSegmentBytes > 0);
            return std::unexpected(refused());
        }
        source = xcb_get_image_data(plain.get());
        depth = plain->depth;
    }
    std::expected<QImage, PlatformCaptureError> out = std::move(image);
    // Four bytes a pixel do not make the layout right: a depth of 30 passes the length check but
    // has 10-bit channels.
    if (depth != 24 && depth != 32) {
        out = std::unexpected(PlatformCaptureError{QStringLiteral("Unsupported screen depth %1").arg(depth)});
    } else {
        const bool opaque = depth == 24 || forceOpaque;
        if (opaque)
            out->reinterpretAsFormat(QImage::Format_RGB32); // every pixel gets alpha 255 below
        const int w = rect.width();
        for (int y = 0; y < rect.height(); ++y) {
            const auto* in = reinterpret_cast<const quint32*>(source + size_t(y) * w * 4);
            auto* line = reinterpret_cast<quint32*>(out->scanLine(y));
            if (opaque) {
                // Fills the padding byte: 0x00336699 becomes 0xff336699. Depth 32 without
                // forceOpaque keeps its alpha, as a window's transparency is wanted there.
                for (int x = 0; x < w; ++x)
                    line[x] = in[x] | 0xff000000u;
            } else {
                std::memcpy(line, in, size_t(w) * 4);
            }
        }
    }
    if (segment)
        giveBack(*segment, keepSegmentBytes > 0);
    return out;
}

} // namespace X11Capture
