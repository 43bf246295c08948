/*
 * Works out how large a pinned image is shown and where its frame may lie. The size calculation
 * turns image and screen dimensions into a starting size and a growth limit; the two frame
 * functions only place a rectangle and do not depend on it.
 */
#include "QuickAccessPinWindowSizing.h"

#include <algorithm>

namespace QuickAccessPinWindowSizing {

Sizes sizes(QSizeF image, QSizeF visible) {
    const double maxW = std::min(visible.width() * visibleFraction, absoluteMaxSize.width());
    const double maxH = std::min(visible.height() * visibleFraction, absoluteMaxSize.height());
    const double w = image.width() <= 1 ? 1 : image.width();
    const double h = image.height() <= 1 ? 1 : image.height();
    const double fit = std::min(maxW / w, maxH / h);
    // Lifts a small image to the interactive minimum on both axes and never shrinks it: 100x50 on
    // a 1920x1080 area has grow 3.6 and fit 14.4, so the base becomes 360x180.
    const double grow =
        std::max({minimumInteractiveSize.width() / w, minimumInteractiveSize.height() / h, 1.0});
    const double scale = std::min(fit, grow);
    const QSizeF base(std::min(maxW, std::max(minimumInteractiveSize.width(), w * scale)),
                      std::min(maxH, std::max(minimumInteractiveSize.height(), h * scale)));
    return {base, QSizeF(maxW, maxH)};
}

QRectF constrainedFrame(const QRectF& frame, const QRectF& visible) {
    const QRectF allowed = visible.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    // The size is cut before the position, because the right and bottom limits below need the
    // final width and height.
    const double width = std::min(frame.width(), std::max(allowed.width(), 1.0));
    const double height = std::min(frame.height(), std::max(allowed.height(), 1.0));
    const double x = std::min(allowed.right() - width, std::max(frame.left(), allowed.left()));
    const double y = std::min(allowed.bottom() - height, std::max(frame.top(), allowed.top()));
    return {x, y, width, height};
}

QRectF centeredFrame(QSizeF size, const QRectF& visible) {
    return {visible.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

} // namespace QuickAccessPinWindowSizing
