#pragma once

#include "Platform/Geometry/ScreenSpace.h"

#include <QRect>
#include <QRectF>
#include <vector>

// The monitors as the recording windows see them: root geometry, and frame and visible frame
// (without panels) in global y-up points, in the system's order.
struct RecordingScreen {
    QRect rootGeometry;
    QRectF frame;
    QRectF visibleFrame;
    QRect rootPixels{}; // a scaled monitor's pixels on the root, else empty
};

namespace RecordingScreens {
ScreenSpace space();
std::vector<RecordingScreen> current();
// The bounding box of every monitor's frame; null without monitors.
QRectF desktopFrame(const std::vector<RecordingScreen>& screens);
// The visible frame of the first monitor whose frame meets `rect`; else the monitor under the
// pointer, else the first.
QRectF visibleFrameFor(const QRectF& rect, const std::vector<RecordingScreen>& screens,
                       const QPointF& pointer);
} // namespace RecordingScreens
