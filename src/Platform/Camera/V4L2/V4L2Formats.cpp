/*
 * Turns what a capture node reports into decisions: whether to use it, what to call it, and which
 * picture format to read. The capability helpers work on a structure the caller has already
 * filled, and the two text helpers share one reader for fixed-size character fields.
 * chooseFrameOption ranks the listed options in a single pass and hands back a copy of the winner.
 */
#include "V4L2Formats.h"

#include <cmath>
#include <cstring>

namespace V4L2Formats {

namespace {

// The field may be filled to its last byte with no terminator, so the length is bounded by the
// array size.
QString fixedString(const __u8* bytes, size_t size) {
    const auto* text = reinterpret_cast<const char*>(bytes);
    return QString::fromUtf8(text, qsizetype(strnlen(text, size))).trimmed();
}

} // namespace

bool isVideoCapture(const v4l2_capability& c) {
    // The node's own capabilities when the driver reports them; the device's otherwise.
    const std::uint32_t caps = (c.capabilities & V4L2_CAP_DEVICE_CAPS) ? c.device_caps : c.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING) && !(caps & V4L2_CAP_META_CAPTURE);
}

QString cardName(const v4l2_capability& c) {
    return fixedString(c.card, sizeof c.card);
}

QString fallbackID(const v4l2_capability& c) {
    return fixedString(c.bus_info, sizeof c.bus_info) + u':' + cardName(c);
}

bool isReadable(std::uint32_t pixelFormat) {
    return pixelFormat == V4L2_PIX_FMT_YUYV || pixelFormat == V4L2_PIX_FMT_MJPEG;
}

std::optional<FrameOption> chooseFrameOption(const std::vector<FrameOption>& options) {
    const auto distance = [](const QSize& s) {
        return std::abs(double(s.width()) * s.height() -
                        double(preferredSize.width()) * preferredSize.height());
    };
    const auto better = [&](const FrameOption& a, const FrameOption& b) {
        // The half-frame slack lets 29.97 count as 30, since 29.97 + 0.5 = 30.47, while 29 does
        // not.
        const bool aFast = a.framesPerSecond + 0.5 >= preferredRate;
        const bool bFast = b.framesPerSecond + 0.5 >= preferredRate;
        if (aFast != bFast)
            return aFast;
        // Distance is in pixel count, not shape: 640 × 480 is 614400 pixels away from 921600 and
        // beats 1920 × 1080, which is 1152000 away.
        if (distance(a.size) != distance(b.size))
            return distance(a.size) < distance(b.size);
        return a.pixelFormat == V4L2_PIX_FMT_YUYV && b.pixelFormat != V4L2_PIX_FMT_YUYV;
    };
    std::optional<FrameOption> best;
    for (const FrameOption& o : options)
        if (isReadable(o.pixelFormat) && !o.size.isEmpty() && (!best || better(o, *best)))
            best = o;
    return best;
}

} // namespace V4L2Formats
