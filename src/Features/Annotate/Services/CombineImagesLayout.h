#pragma once

#include "Services/Annotation/CombineImagesDirection.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

// One image of a combined canvas: the base layer or an embedded image, with its size in points.
struct CombineImagesLayoutItem {
    QUuid id;
    QSizeF size;
    bool operator==(const CombineImagesLayoutItem&) const = default;
};

struct CombineImagesLayoutResult {
    // horizontal or vertical, never smart.
    CombineImagesDirection resolvedDirection = CombineImagesDirection::horizontal;
    QHash<QUuid, QRectF> frames;
    // The union of the frames; the zero rectangle when there are none.
    QRectF contentBounds;
};

// Places combined images in one row (at the first image's height) or one column (at its width).
namespace CombineImagesLayout {
// The first item is the reference and always lands at the origin with its own size; items
// without a positive size are skipped and take no room. A negative gap counts as 0 here.
CombineImagesLayoutResult layout(const QList<CombineImagesLayoutItem>& items,
                                 CombineImagesDirection direction, double gap);
// smart picks the arrangement whose overall aspect lies closer to 1.35 on a log scale (ties go
// to horizontal); the gap enters unclamped.
CombineImagesDirection resolveDirection(CombineImagesDirection requested,
                                        const QList<CombineImagesLayoutItem>& items, double gap);
} // namespace CombineImagesLayout
