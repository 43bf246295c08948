/*
 * Computes positions for the bars, pill, help card, message and preview around a selection,
 * keeping no state between calls. A bar takes the room under the selection, then above it, then
 * settles inside it, and its x goes through clampedX to respect the screen margins. For placement
 * that must stay off the selection, aroundSelection lists candidates unchecked and firstFreeOrigin
 * filters them, while previewFrameBeside starts from previewFrame and looks for another place if
 * that one overlaps.
 */
#include "ScrollingCaptureChromeLayout.h"

#include <algorithm>
#include <cmath>

// QRectF is y-down minded: here top() is the smaller y, which in y-up space is the bottom edge.
namespace ScrollingCaptureChromeLayout {

namespace {

double minY(const QRectF& r) {
    return r.y();
}
double maxY(const QRectF& r) {
    return r.y() + r.height();
}
double minX(const QRectF& r) {
    return r.x();
}
double maxX(const QRectF& r) {
    return r.x() + r.width();
}
double midX(const QRectF& r) {
    return r.x() + r.width() / 2;
}

// An item wider than the frame between its margins makes lo exceed hi; the left margin then wins.
// With a frame from 0 to 1000 and a width of 200, x is held between 8 and 792.
double clampedX(double x, double width, const QRectF& v) {
    const double lo = minX(v) + screenMargin;
    const double hi = maxX(v) - screenMargin - width;
    if (lo > hi)
        return lo;
    return std::min(std::max(x, lo), hi);
}

} // namespace

QPointF barOrigin(const QSizeF& size, const QRectF& s, const QRectF& v, HorizontalAnchor anchor) {
    const double w = size.width(), h = size.height();
    const double x = anchor == HorizontalAnchor::center ? midX(s) - w / 2 : maxX(s) - w;
    double y;
    // With the frame starting at y 0 and a bar 40 high, a selection bottom at 60 gives y 12, which
    // fits. A bottom at 50 gives 2, inside the margin of 8, so the place above is tried.
    if (minY(s) - gap - h >= minY(v) + screenMargin)
        y = minY(s) - gap - h;
    else if (maxY(s) + gap + h <= maxY(v) - screenMargin)
        y = maxY(s) + gap;
    else
        y = minY(s) + insideBarBottomInset;
    return {clampedX(x, w, v), y};
}

std::pair<QPointF, QPointF> startBarOrigins(const QSizeF& startSize, const QSizeF& helpSize, const QRectF& s,
                                            const QRectF& v) {
    const QPointF start = barOrigin(startSize, s, v, HorizontalAnchor::center);
    double helpX = barOrigin(helpSize, s, v, HorizontalAnchor::trailing).x();
    const double right = start.x() + startSize.width() + gap;
    // The two bars are placed independently, so on a narrow selection the trailing help bar can
    // run into the centred start bar. It then moves to the right of it, or to the left when the
    // right margin would be crossed.
    if (helpX < right)
        helpX =
            right + helpSize.width() <= maxX(v) - screenMargin ? right : start.x() - gap - helpSize.width();
    const double helpY = start.y() + (startSize.height() - helpSize.height()) / 2;
    return {start, {helpX, helpY}};
}

QPointF helpCardOrigin(const QSizeF& size, const QRectF& b, const QRectF& v) {
    const double y = minY(b) - gap - size.height() >= minY(v) + screenMargin ? minY(b) - gap - size.height()
                                                                             : maxY(b) + gap;
    return {clampedX(maxX(b) - size.width(), size.width(), v), y};
}

QPointF messageOrigin(const QSizeF& size, const QRectF& s, const QRectF& v) {
    const double y = maxY(s) + gap + size.height() <= maxY(v) - screenMargin ? maxY(s) + gap
                                                                             : maxY(s) - gap - size.height();
    return {clampedX(midX(s) - size.width() / 2, size.width(), v), y};
}

// The inset shrinks on a short selection so that the pill does not pass its top edge: in a
// selection 40 high, a pill 34 high sits 6 up instead of 12.
QPointF pillOrigin(const QSizeF& size, const QRectF& s) {
    return {midX(s) - size.width() / 2,
            minY(s) + std::min(pillBottomInset, std::max(0.0, s.height() - size.height()))};
}

double previewWidth(double selectionWidth) {
    return std::min(std::max(double(std::round(selectionWidth * 0.6)), previewMinWidth), previewMaxWidth);
}

double previewMaxHeight(const QRectF& s, const QRectF& v) {
    return std::max(maxY(v) - std::max(minY(s), minY(v)), previewMinHeight);
}

QRectF previewFrame(const QRectF& s, const QRectF& v, double contentHeight) {
    const double w = previewWidth(s.width());
    double x = maxX(v) - w;
    // The preview changes to the left edge only when it would come within the gap of the selection
    // and the left has room for it; otherwise it stays right, even if it overlaps.
    if (x - gap < maxX(s) && minX(s) - minX(v) >= w + gap)
        x = minX(v);
    const double h = std::min(std::max(contentHeight, 1.0), previewMaxHeight(s, v));
    return {x, std::max(minY(s), minY(v)), w, h};
}

std::vector<QPointF> aroundSelection(const QSizeF& size, const QRectF& s, const QRectF& v) {
    const double w = size.width(), h = size.height();
    const double x = clampedX(midX(s) - w / 2, w, v);
    const double lowest = minY(v) + screenMargin, highest = maxY(v) - screenMargin - h;
    const double sideY = lowest > highest ? lowest : std::min(std::max(minY(s), lowest), highest);
    return {{x, minY(s) - gap - h}, {x, maxY(s) + gap}, {maxX(s) + gap, sideY}, {minX(s) - gap - w, sideY}};
}

std::optional<QPointF> firstFreeOrigin(const QSizeF& size, const std::vector<QPointF>& candidates,
                                       const QRectF& s, const QRectF& v, const std::vector<QRectF>& taken) {
    const QRectF inside = v.adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    for (const QPointF& origin : candidates) {
        const QRectF item(origin, size);
        if (!inside.contains(item) || item.intersects(s))
            continue;
        // Rectangles that merely share an edge do not intersect in Qt, so an item may touch a
        // taken one.
        if (std::none_of(taken.begin(), taken.end(), [&](const QRectF& t) { return item.intersects(t); }))
            return origin;
    }
    return std::nullopt;
}

std::optional<QRectF> previewFrameBeside(const QRectF& s, const QRectF& v, double imageWidth,
                                         double imageHeight) {
    const double width = previewWidth(s.width());
    const QRectF usual = previewFrame(s, v, width * imageHeight / std::max(1.0, imageWidth));
    if (!usual.intersects(s))
        return usual;
    const double contentPerWidth = imageHeight / std::max(1.0, imageWidth);
    const double right = maxX(v) - maxX(s) - gap, left = minX(s) - gap - minX(v);
    // In a frame 1000 wide, a selection from 300 to 800 leaves 192 on the right and 292 on the
    // left, so the preview becomes 292 wide at x 0. Its height is recomputed to keep the image's
    // proportions.
    if (const double w = std::min(width, std::max(right, left)); w >= previewMinSideWidth) {
        const double h = std::min(std::max(w * contentPerWidth, 1.0), previewMaxHeight(s, v));
        return QRectF(right >= left ? maxX(v) - w : minX(v), std::max(minY(s), minY(v)), w, h);
    }
    // As wide as the screen: over the region, else under it, at the right edge.
    const double above = maxY(v) - screenMargin - maxY(s) - gap,
                 below = minY(s) - gap - minY(v) - screenMargin;
    const double h = std::max(width * contentPerWidth, 1.0);
    if (above >= previewMinHeight)
        return QRectF(maxX(v) - width, maxY(s) + gap, width, std::min(h, above));
    if (below >= previewMinHeight)
        return QRectF(maxX(v) - width, minY(s) - gap - std::min(h, below), width, std::min(h, below));
    return std::nullopt;
}

} // namespace ScrollingCaptureChromeLayout
