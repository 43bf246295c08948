#pragma once

#include "Features/VideoEditor/Models/ZoomSegment.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <span>

// What a renderer needs of the zoom segments at one moment.
namespace ZoomCalculator {

struct InterpolatedZoom {
    double level = 1;
    QPointF center{0.5, 0.5};
    double progress = 0;
};

// The last enabled segment containing the time: later segments win where they overlap.
std::optional<ZoomSegment> activeSegment(double time, std::span<const ZoomSegment> segments);
// 0.15...0.75 s; not a number gives 0.15.
double clampTransitionDuration(double seconds);
double easeInOutCubic(double x);
// How long a segment takes to ease in, and again to ease out: the transition, at most 45% of it.
double transitionSeconds(const ZoomSegment& segment, double transitionDuration);
// Eases in and out over the transition, which takes at most 45% of the segment.
InterpolatedZoom interpolateZoom(const ZoomSegment& segment, double currentTime, double transitionDuration);
QPointF interpolateCenter(QPointF from, QPointF to, double progress);
// The crop in the frame's top-left pixel space, always inside the frame.
QRectF calculateCropRect(QPointF center, double zoomLevel, QSizeF frameSize);
// The shift that brings the centre to the middle of a view scaled by the level about its middle.
QSizeF calculateTransform(double zoomLevel, QPointF center, QSizeF viewSize);

} // namespace ZoomCalculator
