/*
 * Works out how many pixels stand for one point and turns areas given in points into pixel
 * rectangles. dimensionScale measures a ratio, and the functions that use it differ in what they
 * try before it and fall back to after it. areaCrop plans a crop before the grab, and
 * reconciledPixelCrop works it out again from the image's real size. Global points run upward
 * while image pixels run downward, so the vertical axis is flipped on the way.
 */
#include "CaptureGeometry.h"

#include "FrozenAreaCaptureSession.h"
#include "Platform/Geometry/CGRectMath.h"

#include <QPainter>
#include <cmath>

namespace CaptureGeometry {

// For 1280 × 1024 pixels on 853 × 683 points the ratios are 1.5006 and 1.4993, and 1.5006 is
// returned. A side of zero or less is skipped, and with no usable side the result is empty.
std::optional<double> dimensionScale(int w, int h, const QRectF& f) {
    std::optional<double> best;
    const auto consider = [&](double v) {
        if (std::isfinite(v) && v > 0 && (!best || v > *best))
            best = v;
    };
    if (f.width() > 0)
        consider(w / f.width());
    if (f.height() > 0)
        consider(h / f.height());
    return best;
}

bool isFrameAtScale(QSize pixels, const QSizeF& frame, double scale) {
    if (!(std::isfinite(scale) && scale > 0) || pixels.isEmpty())
        return false;
    // Points rounded from pixels / scale lie within half a point of it: within half a point's
    // pixels here.
    const double slack = scale / 2 + 1e-6;
    // In the 1280 × 1024 example at 1.5, 853 × 1.5 = 1279.5 and 683 × 1.5 = 1024.5: both are half
    // a pixel off, within the slack of 0.75. The tiny extra term absorbs floating-point error
    // right at the limit.
    return std::abs(pixels.width() - frame.width() * scale) <= slack &&
           std::abs(pixels.height() - frame.height() * scale) <= slack;
}

double imageScaleFactor(const QImage& image, const QRectF& screenFrame, double fallback) {
    // Tested before the ratio, which would give 1.5006 rather than 1.5 for that display and shift
    // everything later multiplied by it.
    if (isFrameAtScale(image.size(), screenFrame.size(), fallback))
        return fallback;
    return dimensionScale(image.width(), image.height(), screenFrame).value_or(std::max(1.0, fallback));
}

double displaySnapshotScaleFactor(const std::optional<CaptureScreen>& screen, const CaptureDisplay& display,
                                  const ContentFilter* filter) {
    if (filter && std::isfinite(filter->pointPixelScale) && filter->pointPixelScale > 0)
        return filter->pointPixelScale;
    // A 1920 × 1080 point display at 2 counts as 3840 × 2160 pixels. Measured against the screen's
    // frame first, this gives the density in the screen's own points even where the two frames
    // differ.
    const int pixelWidth = int(std::lround(display.frame.width() * display.scaleFactor));
    const int pixelHeight = int(std::lround(display.frame.height() * display.scaleFactor));
    if (screen)
        if (auto s = dimensionScale(pixelWidth, pixelHeight, screen->frame))
            return *s;
    if (auto s = dimensionScale(pixelWidth, pixelHeight, QRectF(display.frame)))
        return *s;
    // With no usable frame and no screen to ask, a density of 2 is assumed.
    if (!screen)
        return 2;
    return std::max(1.0, screen->backingScaleFactor);
}

std::optional<size_t> indexOfLargestIntersectingFrame(const std::vector<CaptureScreen>& list,
                                                      const QRectF& rect) {
    std::optional<size_t> best;
    double bestArea = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const QRectF overlap = CGRectMath::intersection(list[i].frame, rect);
        if (CGRectMath::isEmpty(overlap))
            continue;
        const double area = overlap.width() * overlap.height();
        // The comparison is strict, so of two screens with equal overlap the earlier one in the
        // list wins. A rectangle that overlaps no screen gives no index.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

std::optional<AreaCrop> areaCrop(const QRectF& rect, const QRectF& f, double s, QSize pixels) {
    const QRectF bounds(0, 0, f.width(), f.height());
    // Moves the area into the screen's own points and cuts it to the screen: on a screen starting
    // at x = 1920, a global x of 2000 becomes 80.
    const QRectF local = CGRectMath::intersection(rect.translated(-f.topLeft()), bounds);
    if (CGRectMath::isEmpty(local))
        return std::nullopt;
    if (!pixels.isEmpty() && s > 0) {
        // A scaled screen's points are rounded (1024 pixels at 1.5 are 683 points): only its top
        // edge lies on a pixel boundary in both spaces, and only its own scale maps points to pixels.
        const QRect px = FrozenAreaCaptureSession::pixelsTouched(local, s, f.height(), pixels);
        if (px.isEmpty())
            return std::nullopt;
        AreaCrop c;
        c.alignedRect = FrozenAreaCaptureSession::pointsOfPixels(px, s, f.height());
        c.outputWidth = px.width();
        c.outputHeight = px.height();
        c.fullWidth = pixels.width();
        c.fullHeight = pixels.height();
        // The pixel rectangle already counts from the top edge, so dividing is enough: pixels
        // (150, 30, 300, 150) at 1.5 are points (100, 20, 200, 100). Only alignedRect, with y up,
        // needs the screen's height.
        c.sourceRect = QRectF(px.x() / s, px.y() / s, px.width() / s, px.height() / s);
        c.pixelCropRect = QRectF(px);
        return c;
    }
    // Without the real pixel size the crop is aligned in points, and the full image size is
    // derived from the frame and the scale.
    const QRectF aligned = FrozenAreaCaptureSession::pixelAlignedRect(local, s, bounds);
    if (CGRectMath::isEmpty(aligned))
        return std::nullopt;
    AreaCrop c;
    c.alignedRect = aligned;
    c.outputWidth = CGRectMath::pixelCount(s * aligned.width());
    c.outputHeight = CGRectMath::pixelCount(s * aligned.height());
    c.fullWidth = CGRectMath::pixelCount(s * f.width());
    c.fullHeight = CGRectMath::pixelCount(s * f.height());
    // Flips y up into y down: on a screen 1080 points high, an area at y = 100 with height 200
    // starts 780 points below the top.
    c.sourceRect =
        QRectF(aligned.x(), f.height() - aligned.y() - aligned.height(), aligned.width(), aligned.height());
    // Position and size are rounded separately, so their sum can pass the image's edge; the
    // intersection cuts that off.
    c.pixelCropRect =
        CGRectMath::intersection(QRectF(std::round(s * c.sourceRect.x()), std::round(s * c.sourceRect.y()),
                                        c.outputWidth, c.outputHeight),
                                 QRectF(0, 0, c.fullWidth, c.fullHeight));
    return c;
}

ReconciledCrop reconciledPixelCrop(int W, int H, const QRectF& f, const QRectF& r, const QSizeF& z,
                                   double fallbackScale) {
    // The scale comes from the real image: 3840 × 2160 pixels on a 1920 × 1080 frame give 2, so a
    // source corner at (100, 50) lands on pixel (200, 100). The source rectangle supplies only
    // that top-left corner, and the size comes from the separate crop size.
    const double a = dimensionScale(W, H, f).value_or(std::max(1.0, fallbackScale));
    const int pw = CGRectMath::pixelCount(a * z.width());
    const int ph = CGRectMath::pixelCount(a * z.height());
    const QRectF pixel = CGRectMath::intersection(
        QRectF(std::round(a * r.left()), std::round(a * r.top()), pw, ph), QRectF(0, 0, W, H));
    return {pixel, a};
}

QImage imageByCompositingQuickLookWindows(const QImage& base, const QRectF& f,
                                          const std::vector<ImmediateQuickLookCapture>& captures) {
    if (captures.empty() || f.width() <= 0 || f.height() <= 0 || base.width() <= 0 || base.height() <= 0)
        return base;
    QImage out = base.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Each axis has its own scale, since a frame of rounded points can have two slightly different
    // ratios.
    const double sx = base.width() / f.width(), sy = base.height() / f.height();
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const ImmediateQuickLookCapture& c : captures) {
        const QRectF u = CGRectMath::intersection(c.frame, f);
        if (CGRectMath::isEmpty(u))
            continue;
        // With y up, QRectF's bottom() is the upper edge on screen, so the difference of the two
        // is the window's distance from the top of the image.
        const QRectF dest = CGRectMath::intersection(
            CGRectMath::integral(QRectF(sx * (u.left() - f.left()), sy * (f.bottom() - u.bottom()),
                                        sx * u.width(), sy * u.height())),
            QRectF(0, 0, base.width(), base.height()));
        if (!CGRectMath::isEmpty(dest))
            painter.drawImage(dest, c.image);
    }
    return out;
}

} // namespace CaptureGeometry
