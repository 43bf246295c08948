#include "AreaSelectionDisplayGeometry.h"

#include "Platform/Geometry/CGRectMath.h"

#include <cmath>

namespace AreaSelectionDisplayGeometry {

QSet<quint32> displayIDsIntersecting(const QRectF& rect, const std::vector<CaptureScreen>& screens) {
    QSet<quint32> ids;
    for (const CaptureScreen& s : screens)
        if (s.displayID != 0 && CGRectMath::intersects(s.frame, rect))
            ids.insert(s.displayID);
    return ids;
}

std::optional<quint32> primaryDisplayID(const QRectF& rect, std::optional<quint32> fallback,
                                        const std::vector<CaptureScreen>& screens) {
    std::optional<quint32> best;
    double bestArea = 0;
    for (const CaptureScreen& s : screens) {
        if (s.displayID == 0)
            continue;
        const QRectF overlap = CGRectMath::intersection(s.frame, rect);
        if (CGRectMath::isNull(overlap) || CGRectMath::isEmpty(overlap))
            continue;
        const double area = overlap.width() * overlap.height();
        if (!best || area > bestArea) {
            best = s.displayID;
            bestArea = area;
        }
    }
    return best ? best : fallback;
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

} // namespace AreaSelectionDisplayGeometry
