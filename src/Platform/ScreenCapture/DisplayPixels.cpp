/*
 * Converts between Qt points and root pixels by finding the monitor that holds a position and
 * scaling the offset from its top-left corner, the one place where both spaces agree. A scale of
 * zero or less counts as 1, so the divisions stay defined, and an empty monitor list gives the
 * input back unchanged.
 */
#include "DisplayPixels.h"

namespace {

double scaleOf(const CaptureDisplay& d) {
    return d.scaleFactor > 0 ? d.scaleFactor : 1;
}

QRectF pixelFrame(const CaptureDisplay& d) {
    return QRectF(d.frame.topLeft(), QSizeF(d.frame.size()) * scaleOf(d));
}

template <typename Frame>
const CaptureDisplay* holding(const std::vector<CaptureDisplay>& displays, QPointF p, Frame frame) {
    for (const CaptureDisplay& d : displays)
        if (frame(d).contains(p))
            return &d;
    return displays.empty() ? nullptr : &displays.front();
}

} // namespace

QPointF DisplayPixels::pixelsFromPoints(const std::vector<CaptureDisplay>& displays, QPointF points) {
    const CaptureDisplay* d =
        holding(displays, points, [](const CaptureDisplay& c) { return QRectF(c.frame); });
    if (!d)
        return points;
    const QPointF origin = d->frame.topLeft();
    return origin + (points - origin) * scaleOf(*d);
}

double DisplayPixels::scaleAtPixel(const std::vector<CaptureDisplay>& displays, QPointF pixel) {
    const CaptureDisplay* d = holding(displays, pixel, pixelFrame);
    return d ? scaleOf(*d) : 1;
}

QRectF DisplayPixels::pointsFromPixels(const std::vector<CaptureDisplay>& displays, const QRectF& pixels) {
    // The centre picks the monitor, so a rectangle across two gets one scale throughout.
    const CaptureDisplay* d = holding(displays, pixels.center(), pixelFrame);
    if (!d)
        return pixels;
    const QPointF origin = d->frame.topLeft();
    const double s = scaleOf(*d);
    // With origin (1920, 0) and scale 2, pixels (2120, 100) sized 400x200 become points (2020, 50)
    // sized 200x100.
    return QRectF(origin + (pixels.topLeft() - origin) / s, pixels.size() / s);
}
