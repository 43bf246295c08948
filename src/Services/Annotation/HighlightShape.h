#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <array>

// The shape of a highlighter annotation that fills its bounds.
enum class HighlightShape { rectangle, ellipse, roundedRectangle };

template <> struct EnumCases<HighlightShape> {
    static constexpr std::array all{HighlightShape::rectangle, HighlightShape::ellipse,
                                    HighlightShape::roundedRectangle};
};

QString toRaw(HighlightShape value);

// min(shorter side × 0.25, 12) of the standardized rectangle.
double roundedCornerRadius(const QRectF& r);
// The shape in the standardized rectangle.
QPainterPath path(HighlightShape value, const QRectF& r);

inline size_t qHash(HighlightShape value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
