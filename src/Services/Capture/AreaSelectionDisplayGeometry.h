#pragma once

#include "FrozenDisplaySnapshot.h"

#include <QPointF>
#include <QRectF>
#include <QSet>
#include <optional>
#include <vector>

// Which displays a selection touches and which one owns it. Frames are global points, origin at
// the primary display's bottom-left, y up; a screen with display ID 0 has none and is skipped.
namespace AreaSelectionDisplayGeometry {

QSet<quint32> displayIDsIntersecting(const QRectF& rect, const std::vector<CaptureScreen>& screens);
// The display with the largest overlap (the earlier screen on equal areas), else the fallback.
std::optional<quint32> primaryDisplayID(const QRectF& rect, std::optional<quint32> fallback,
                                        const std::vector<CaptureScreen>& screens);
// The first screen whose frame holds the point (minimum edges in, maximum edges out).
std::optional<CaptureScreen> screenContaining(QPointF point, const std::vector<CaptureScreen>& screens);
// The rectangle of the pixels under two pointer positions (bottom-left space) and of those between
// them: a drag from the first pixel of a screen to its last selects the whole screen. `pixel` is
// the size of one pixel in points; `pixelA` and `pixelB` that of the pixel under each position,
// whose screens' scales may differ.
QRectF spannedRect(QPointF a, QPointF b, double pixel = 1);
QRectF spannedRect(QPointF a, QPointF b, double pixelA, double pixelB);

} // namespace AreaSelectionDisplayGeometry
