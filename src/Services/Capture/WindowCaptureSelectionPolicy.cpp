/*
 * Decides whether a window may be picked and as which kind, and turns a popover's place on a
 * display into an image with rounded corners. For a popover the steps follow each other:
 * targetKind accepts it, displaySnapshotCropRect finds its pixels in the display image, and
 * alphaMaskedMenuBarPopoverImage masks the piece cut out there. The functions keep no state, and
 * an empty optional means rejected or impossible.
 */
#include "WindowCaptureSelectionPolicy.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace WindowCaptureSelectionPolicy {

bool isSystemOwned(CaptureWindowType windowType) {
    return windowType == CaptureWindowType::dock || windowType == CaptureWindowType::desktop;
}

std::optional<WindowCaptureTargetKind> targetKind(int windowLayer, const QRectF& frame,
                                                  const std::optional<QRectF>& visibleFrame, double alpha,
                                                  bool isOwnApplication, bool isSystemOwned) {
    // Layer 0 is accepted before the other tests, so size, alpha and owner must be checked by the
    // caller where they matter.
    if (windowLayer == 0)
        return WindowCaptureTargetKind::normal;
    if (!(frame.width() > minimumCandidateDimension && frame.height() > minimumCandidateDimension) ||
        !(alpha > 0) || isOwnApplication || isSystemOwned || !visibleFrame)
        return std::nullopt;
    const bool isOpenMenu = windowLayer == popUpMenuWindowLayer;
    const double frameMaxY = frame.y() + frame.height();
    const double visibleMaxY = visibleFrame->y() + visibleFrame->height();
    // The tops are compared because y points up: a frame at y 600 with height 290 ends at 890,
    // within 8 of a visible top at 895.
    if (isOpenMenu || std::abs(frameMaxY - visibleMaxY) <= menuBarAnchorTolerance)
        return WindowCaptureTargetKind::menuBarPopover;
    return std::nullopt;
}

std::optional<QRect> displaySnapshotCropRect(const QRectF& frame, const QRectF& displayFrame,
                                             int imagePixelWidth, int imagePixelHeight) {
    if (!(displayFrame.width() > 0 && displayFrame.height() > 0 && imagePixelWidth > 0 &&
          imagePixelHeight > 0))
        return std::nullopt;
    const QRectF local = CGRectMath::intersection(
        QRectF(frame.x() - displayFrame.x(), frame.y() - displayFrame.y(), frame.width(), frame.height()),
        QRectF(0, 0, displayFrame.width(), displayFrame.height()));
    // A window wholly outside the display ends here.
    if (CGRectMath::isEmpty(local))
        return std::nullopt;
    const double sx = imagePixelWidth / displayFrame.width();
    const double sy = imagePixelHeight / displayFrame.height();
    // Flips y, since image rows count from the top. At 2 pixels per point on a display 1000 points
    // high, a window at local y 700 with height 200 starts at row 2 * (1000 - 900) = 200.
    const QRectF pixels(std::floor(sx * local.x()),
                        std::floor(sy * (displayFrame.height() - (local.y() + local.height()))),
                        std::ceil(sx * local.width()), std::ceil(sy * local.height()));
    // Rounding the size up can reach past the image edge, so the rectangle is clipped again, now
    // in pixels.
    const QRectF clipped = CGRectMath::integral(
        CGRectMath::intersection(pixels, QRectF(0, 0, imagePixelWidth, imagePixelHeight)));
    if (CGRectMath::isEmpty(clipped))
        return std::nullopt;
    return clipped.toRect();
}

std::optional<QImage> alphaMaskedMenuBarPopoverImage(const QImage& image, double cornerRadiusInPoints,
                                                     double scaleFactor) {
    const int w = image.width(), h = image.height();
    if (w < 1 || h < 1)
        return std::nullopt;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::transparent);
    // 12 points at scale 2 give 24 pixels, but a 40 by 30 image caps the radius at 15, half its
    // shorter side.
    const double radius =
        std::min(std::min(w, h) / 2.0, std::max(0.0, cornerRadiusInPoints * std::max(1.0, scaleFactor)));
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(0, 0, w, h), image);
    painter.end();
    return out;
}

} // namespace WindowCaptureSelectionPolicy
