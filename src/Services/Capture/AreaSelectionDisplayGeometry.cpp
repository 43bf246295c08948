/*
 * Maps pointer positions and selection rectangles to displays, root pixels and points. The
 * functions keep no state and work on the screen list they are given. A drag runs through them in
 * order: rootPixelOf turns each end into a root pixel, spannedRootPixels joins the two, and
 * pointsSpanning turns the result back into points. Points have y going up and root pixels have
 * rows going down, so conversions measure from a screen's upper edge.
 */
#include "AreaSelectionDisplayGeometry.h"

#include "Platform/Geometry/CGRectMath.h"
#include "Platform/Geometry/ScreenSpace.h"

#include <algorithm>
#include <cmath>

namespace AreaSelectionDisplayGeometry {

namespace {

// The screens with a display that `meets` picks.
template <class Meets> QSet<quint32> displaysMeeting(const std::vector<CaptureScreen>& screens, Meets meets) {
    QSet<quint32> ids;
    for (const CaptureScreen& s : screens)
        if (s.displayID != 0 && meets(s))
            ids.insert(s.displayID);
    return ids;
}

// The display whose part `areaOf` finds largest (the earlier screen on equal areas; none where a
// screen has no part), else the fallback.
template <class AreaOf>
std::optional<quint32> largestPart(const std::vector<CaptureScreen>& screens, std::optional<quint32> fallback,
                                   AreaOf areaOf) {
    std::optional<quint32> best;
    double bestArea = 0;
    for (const CaptureScreen& s : screens) {
        const std::optional<double> area = s.displayID != 0 ? areaOf(s) : std::nullopt;
        // The strict comparison settles ties: areas of 300, 500 and 500 pick the second screen.
        if (area && (!best || *area > bestArea)) {
            best = s.displayID;
            bestArea = *area;
        }
    }
    return best ? best : fallback;
}

} // namespace

QSet<quint32> displayIDsIntersecting(const QRectF& rect, const std::vector<CaptureScreen>& screens) {
    return displaysMeeting(screens,
                           [&](const CaptureScreen& s) { return CGRectMath::intersects(s.frame, rect); });
}

std::optional<quint32> primaryDisplayID(const QRectF& rect, std::optional<quint32> fallback,
                                        const std::vector<CaptureScreen>& screens) {
    return largestPart(screens, fallback, [&](const CaptureScreen& s) -> std::optional<double> {
        const QRectF overlap = CGRectMath::intersection(s.frame, rect);
        // A rectangle that merely touches a screen's edge has no area there, so that screen cannot
        // become the owner.
        if (CGRectMath::isNull(overlap) || CGRectMath::isEmpty(overlap))
            return std::nullopt;
        return overlap.width() * overlap.height();
    });
}

std::optional<CaptureScreen> screenContaining(QPointF point, const std::vector<CaptureScreen>& screens) {
    for (const CaptureScreen& s : screens)
        if (s.displayID != 0 && CGRectMath::containsPoint(s.frame, point))
            return s;
    return std::nullopt;
}

QRectF spannedRect(QPointF a, QPointF b, double pixel) {
    return spannedRect(a, b, pixel, pixel);
}

QRectF spannedRect(QPointF a, QPointF b, double pixelA, double pixelB) {
    // A pointer sample is the top-left corner of its pixel, which in this space lies below it.
    const double left = std::min(a.x(), b.x()), right = std::max(a.x() + pixelA, b.x() + pixelB);
    const double bottom = std::min(a.y() - pixelA, b.y() - pixelB), top = std::max(a.y(), b.y());
    return QRectF(left, bottom, right - left, top - bottom);
}

std::optional<QPoint> rootPixelOf(QPointF global, const CaptureScreen& screen) {
    if (screen.rootPixels.isEmpty())
        return std::nullopt;
    const double k = screen.backingScaleFactor > 0 ? screen.backingScaleFactor : 1;
    // A pointer sample is its pixel's top-left corner; the slack keeps one computed in floating
    // point from falling into the pixel before. Rows count from the top edge, the one edge on a
    // pixel boundary in both spaces.
    constexpr double slack = 1e-6;
    // QRectF::top() is the smaller y, here the lower edge, so top plus height is the upper one.
    // With scale 2, a frame (0, 0, 800, 600) and root pixels starting at (1920, 0), the point
    // (100.5, 590) gives (2121, 20).
    const QRectF& f = screen.frame;
    const QPoint at = screen.rootPixels.topLeft() +
                      QPoint(int(std::floor(k * (global.x() - f.left()) + slack)),
                             int(std::floor(k * (f.top() + f.height() - global.y()) + slack)));
    // The last pixel of a display whose points are rounded stays on it.
    const QRect& r = screen.rootPixels;
    // QRect::right() and bottom() name the last pixel inside, so both ends of the clamp are valid
    // pixels.
    return QPoint(std::clamp(at.x(), r.left(), r.right()), std::clamp(at.y(), r.top(), r.bottom()));
}

std::optional<QPoint> rootPixelOf(QPointF global, const std::vector<CaptureScreen>& screens) {
    const auto holding = std::find_if(screens.begin(), screens.end(), [&](const CaptureScreen& s) {
        return s.displayID != 0 && ScreenSpace::holdsPointer(s.frame, global);
    });
    return holding == screens.end() ? std::nullopt : rootPixelOf(global, *holding);
}

// The way back from rootPixelOf. With that same screen, root pixels at (2120, 20) sized 200 by 100
// start 100 points in and 10 below the upper edge, giving the rectangle (100, 540, 100, 50).
QRectF pointsOf(const QRect& root, const CaptureScreen& screen) {
    const double k = screen.backingScaleFactor > 0 ? screen.backingScaleFactor : 1;
    const QRectF& f = screen.frame;
    const QPoint d = root.topLeft() - screen.rootPixels.topLeft();
    const double top = f.top() + f.height() - d.y() / k;
    return QRectF(f.left() + d.x() / k, top - root.height() / k, root.width() / k, root.height() / k);
}

QRect spannedRootPixels(QPoint a, QPoint b) {
    // Built from two corners, a QRect includes both: (0, 0) and (1919, 1079) make 1920 by 1080,
    // and equal points make one pixel.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRectF pointsSpanning(const QRect& root, const std::vector<CaptureScreen>& screens) {
    QRectF out;
    for (const CaptureScreen& s : screens)
        if (const QRect part = root & s.rootPixels; s.displayID != 0 && !part.isEmpty())
            out = out.isNull() ? pointsOf(part, s) : out.united(pointsOf(part, s));
    // Stays a null rectangle when root reaches no screen.
    return out;
}

QSet<quint32> displayIDsIntersecting(const QRect& root, const std::vector<CaptureScreen>& screens) {
    return displaysMeeting(screens, [&](const CaptureScreen& s) { return root.intersects(s.rootPixels); });
}

std::optional<quint32> primaryDisplayID(const QRect& root, std::optional<quint32> fallback,
                                        const std::vector<CaptureScreen>& screens) {
    return largestPart(screens, fallback, [&](const CaptureScreen& s) -> std::optional<double> {
        const QRect part = root & s.rootPixels;
        if (part.isEmpty())
            return std::nullopt;
        // Widened before multiplying, so a large area cannot overflow int.
        return double(part.width()) * part.height();
    });
}

} // namespace AreaSelectionDisplayGeometry
