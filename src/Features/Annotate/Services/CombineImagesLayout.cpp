/*
 * Lays images out in a row or column, each scaled to share the first image's height or width.
 * layout() settles the direction through resolveDirection(), then walks the items with a running
 * offset and stores one frame per id. For a smart request, both arrangements are measured with the
 * same scaling helpers and the better score wins.
 */
#include "Features/Annotate/Services/CombineImagesLayout.h"

#include <algorithm>
#include <cmath>

namespace {

bool hasArea(const QSizeF& s) {
    return s.width() > 0 && s.height() > 0;
}

// A size scaled uniformly to a height or a width; a side of zero or less scales to nothing.
QSizeF scaledSizeMatchingHeight(const QSizeF& s, double height) {
    // The guard avoids a division by zero: an item without height adds no width.
    return {s.height() > 0 ? s.width() * height / s.height() : 0, height};
}

QSizeF scaledSizeMatchingWidth(const QSizeF& s, double width) {
    return {width, s.width() > 0 ? s.height() * width / s.width() : 0};
}

// Distance of an aspect from 1.35, lower being better. The logarithm treats too wide and too
// narrow alike: 2.7 and 0.675 both score about 0.69. The floor of 0.0001 keeps the logarithm
// finite when a negative gap pushes the aspect to zero or below.
double score(double aspect) {
    return std::abs(std::log(std::max(aspect, 0.0001) / 1.35));
}

} // namespace

namespace CombineImagesLayout {

CombineImagesDirection resolveDirection(CombineImagesDirection requested,
                                        const QList<CombineImagesLayoutItem>& items, double gap) {
    if (requested != CombineImagesDirection::smart)
        return requested;
    if (items.isEmpty() || !hasArea(items.first().size))
        return CombineImagesDirection::horizontal;
    const double w0 = items.first().size.width();
    const double h0 = items.first().size.height();
    double rowWidth = 0;
    double columnHeight = 0;
    for (const auto& item : items) {
        rowWidth += scaledSizeMatchingHeight(item.size, h0).width();
        columnHeight += scaledSizeMatchingWidth(item.size, w0).height();
    }
    const double gaps = double(items.size() - 1) * gap;
    // Two 200 x 100 images without a gap give a row aspect of 400 / 100 = 4 (score 1.09) and a
    // column aspect of 200 / 200 = 1 (score 0.30), so they stack vertically.
    const double rowAspect = (gaps + rowWidth) / h0;
    const double columnAspect = w0 / (gaps + columnHeight);
    return score(rowAspect) <= score(columnAspect) ? CombineImagesDirection::horizontal
                                                   : CombineImagesDirection::vertical;
}

CombineImagesLayoutResult layout(const QList<CombineImagesLayoutItem>& items,
                                 CombineImagesDirection direction, double gap) {
    CombineImagesLayoutResult result;
    // Without a usable reference size nothing can be scaled, so there are no frames, and a smart
    // request reports horizontal.
    if (items.isEmpty() || !hasArea(items.first().size)) {
        result.resolvedDirection = direction == CombineImagesDirection::vertical
                                       ? CombineImagesDirection::vertical
                                       : CombineImagesDirection::horizontal;
        return result;
    }
    result.resolvedDirection = resolveDirection(direction, items, gap);
    const bool horizontal = result.resolvedDirection == CombineImagesDirection::horizontal;
    const double w0 = items.first().size.width();
    const double h0 = items.first().size.height();
    const double step = std::max(gap, 0.0);
    double offset = 0;
    for (const auto& item : items) {
        if (!hasArea(item.size))
            continue;
        QRectF frame;
        double extent = 0;
        if (horizontal) {
            frame = QRectF(offset, 0, scaledSizeMatchingHeight(item.size, h0).width(), h0);
            extent = frame.width();
        } else {
            frame = QRectF(0, offset, w0, scaledSizeMatchingWidth(item.size, w0).height());
            extent = frame.height();
        }
        // Frames are keyed by id, so a repeated id keeps only its last frame.
        result.frames.insert(item.id, frame);
        offset += step + extent;
    }
    QRectF bounds;
    // The hash has no fixed order, which does no harm because a union is the same in any order.
    for (const auto& frame : std::as_const(result.frames))
        bounds = bounds.isNull() ? frame : bounds.united(frame);
    result.contentBounds = bounds;
    return result;
}

} // namespace CombineImagesLayout
