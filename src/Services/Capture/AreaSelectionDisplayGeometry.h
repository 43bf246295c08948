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

// An area is root pixels: the monitors' points need not agree along a seam (each monitor's points
// start at its first pixel), so a rectangle across monitors is taken of its ends' root pixels, and
// each monitor's part turned into its points only where that monitor shows it.
//
// The root pixel under the pointer at `global` on `screen` (whose frame holds it); none where the
// screen's pixels are unknown.
std::optional<QPoint> rootPixelOf(QPointF global, const CaptureScreen& screen);
// The root pixel under the pointer at `global`, on the screen that holds it.
std::optional<QPoint> rootPixelOf(QPointF global, const std::vector<CaptureScreen>& screens);
// The root pixels `root` in the points of `screen`, as that screen lays them out (y up).
QRectF pointsOf(const QRect& root, const CaptureScreen& screen);
// The root pixels under two pointer positions and those between them.
QRect spannedRootPixels(QPoint a, QPoint b);
// Each screen's part of `root` in its own points, and the rectangle holding them all: a selection's
// rectangle in points that its corners map back to `root` from.
QRectF pointsSpanning(const QRect& root, const std::vector<CaptureScreen>& screens);
// The displays `root` reaches, and the one holding the most of its pixels (else the fallback).
QSet<quint32> displayIDsIntersecting(const QRect& root, const std::vector<CaptureScreen>& screens);
std::optional<quint32> primaryDisplayID(const QRect& root, std::optional<quint32> fallback,
                                        const std::vector<CaptureScreen>& screens);

} // namespace AreaSelectionDisplayGeometry
