#pragma once

#include "ScreenCaptureTypes.h"

#include <QPointF>
#include <QRectF>

// Between Qt's points and root pixels, for geometry that other applications report in pixels (the
// accessibility bus). A monitor keeps its top-left pixel as its origin in points; inside it,
// points are pixels divided by its scale. Outside every monitor the first one's scale applies.
namespace DisplayPixels {
QPointF pixelsFromPoints(const std::vector<CaptureDisplay>& displays, QPointF points);
QRectF pointsFromPixels(const std::vector<CaptureDisplay>& displays, const QRectF& pixels);
// Pixels per point of the monitor that holds a root pixel.
double scaleAtPixel(const std::vector<CaptureDisplay>& displays, QPointF pixel);
} // namespace DisplayPixels
