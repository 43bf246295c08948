#pragma once

#include "AreaSelectionBackdrop.h"
#include "CaptureTypes.h"
#include "FrozenDisplaySnapshot.h"
#include "Platform/ScreenCapture/ScreenCaptureTypes.h"

#include <QImage>
#include <QRectF>
#include <optional>
#include <vector>

// The capture engine's scale and crop arithmetic: pure functions of frames, scales and pixel
// sizes, shared by the display snapshots, the all-displays capture and the area capture.
namespace CaptureGeometry {

// The larger of the two axis ratios of a pixel size to a frame, when one is finite and positive.
std::optional<double> dimensionScale(int pixelWidth, int pixelHeight, const QRectF& frame);
// Whether `pixels` are a display of `frame`'s size in points at `scale`, that size rounded to whole
// points: 1280 × 1024 pixels at 1.5 are 853 × 683 points, no ratio of which is 1.5.
bool isFrameAtScale(QSize pixels, const QSizeF& frame, double scale);
// The image's pixels per point of the frame: `fallback` (the display's scale) where the image is
// the frame at it (`isFrameAtScale`), else the image's ratio to the frame, else max(1, fallback).
double imageScaleFactor(const QImage& image, const QRectF& screenFrame, double fallback);
// The pixel density a display snapshot is taken at: the filter's point-to-pixel scale, else the
// display's pixel size against the screen's or its own frame, else the screen's backing scale.
double displaySnapshotScaleFactor(const std::optional<CaptureScreen>& screen, const CaptureDisplay& display,
                                  const ContentFilter* contentFilter);
// The screen overlapping `rect` the most, by index.
std::optional<size_t> indexOfLargestIntersectingFrame(const std::vector<CaptureScreen>& screens,
                                                      const QRectF& rect);

// One display's part of an area capture, worked out before the grab.
struct AreaCrop {
    QRectF alignedRect;   // display-local points, y up, on the pixel grid
    QRectF sourceRect;    // display-local points, top-left origin
    QRectF pixelCropRect; // pixels of the full display image, top-left origin
    int outputWidth = 1;
    int outputHeight = 1;
    int fullWidth = 1; // the full display image the crop assumes
    int fullHeight = 1;
};
// `rect` (global points, y up) on the screen of frame `screenFrame` grabbed at `scale`; absent
// when nothing of it lies on that screen. Given the screen's `pixels` (its size on the root, at
// `scale`), the crop is the pixels `rect` touches, counted from the screen's top edge.
std::optional<AreaCrop> areaCrop(const QRectF& rect, const QRectF& screenFrame, double scale,
                                 QSize pixels = {});

struct ReconciledCrop {
    QRectF pixelRect;
    double actualScale = 1;
};
// The crop rebuilt from the pixel size the grab really had.
ReconciledCrop reconciledPixelCrop(int fullImagePixelWidth, int fullImagePixelHeight,
                                   const QRectF& screenFrame, const QRectF& logicalSourceRect,
                                   const QSizeF& logicalCropSize, double fallbackScale);

// Paints the Quick Look windows' images over a display image of the frame `screenFrame`.
QImage imageByCompositingQuickLookWindows(const QImage& baseImage, const QRectF& screenFrame,
                                          const std::vector<ImmediateQuickLookCapture>& captures);

} // namespace CaptureGeometry
