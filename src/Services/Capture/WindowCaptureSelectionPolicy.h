#pragma once

#include "AreaSelectionBackdrop.h"
#include "Platform/ScreenCapture/ScreenCaptureTypes.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <optional>

// The rules window capture, the window selection query and the immediate popover captures share.
// Frames are global points, bottom-left origin, y up; pixel rectangles have a top-left origin.
namespace WindowCaptureSelectionPolicy {

inline constexpr double minimumCandidateDimension = 32;
inline constexpr double menuBarAnchorTolerance = 8;
inline constexpr double menuBarPopoverCornerRadius = 12;

// Docks, panels and the desktop belong to the system: their windows are never popovers.
bool isSystemOwned(CaptureWindowType windowType);

// Layer 0 is a normal window. Any other layer is a popover when it is larger than 32 by 32 points,
// visible, neither ours nor the system's, and either an open menu (popup and dropdown menus hang
// wherever their panel or tray sits) or hanging within 8 points of the visible frame's top.
std::optional<WindowCaptureTargetKind> targetKind(int windowLayer, const QRectF& frame,
                                                  const std::optional<QRectF>& visibleFrame, double alpha,
                                                  bool isOwnApplication, bool isSystemOwned);

// The pixel rectangle of a window inside a display image of imagePixelWidth × imagePixelHeight.
std::optional<QRect> displaySnapshotCropRect(const QRectF& frame, const QRectF& displayFrame,
                                             int imagePixelWidth, int imagePixelHeight);

// The image with its corners outside a rounded rectangle made transparent (premultiplied ARGB).
std::optional<QImage> alphaMaskedMenuBarPopoverImage(const QImage& image, double cornerRadiusInPoints,
                                                     double scaleFactor);

} // namespace WindowCaptureSelectionPolicy
