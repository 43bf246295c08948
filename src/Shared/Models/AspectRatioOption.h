#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QSizeF>
#include <QString>

#include "Shared/Models/AspectRatioOrientation.h"

#include <optional>

#include <array>

// The canvas shape.
enum class AspectRatioOption { automatic, free, square, ratio4x3, ratio3x2, ratio16x9 };

template <> struct EnumCases<AspectRatioOption> {
    static constexpr std::array all{AspectRatioOption::automatic, AspectRatioOption::free,
                                    AspectRatioOption::square,    AspectRatioOption::ratio4x3,
                                    AspectRatioOption::ratio3x2,  AspectRatioOption::ratio16x9};
};

QString toRaw(AspectRatioOption value);
QString displayName(AspectRatioOption value);
QString effectiveDisplayName(AspectRatioOption value, AspectRatioOrientation orientation);
bool supportsOrientation(AspectRatioOption value);
// Width over height; automatic takes the image's own, free has none.
std::optional<double> targetRatio(AspectRatioOption value, const QSizeF& imageSize,
                                  AspectRatioOrientation orientation);
// The canvas that holds an image of `imageSize`: never smaller than the padded image, grown
// along one side to the ratio.
QSizeF canvasSize(AspectRatioOption value, const QSizeF& imageSize, double padding, double alignmentSpace,
                  AspectRatioOrientation orientation);

inline size_t qHash(AspectRatioOption value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
