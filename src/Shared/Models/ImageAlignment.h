#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// Where the image sits inside a canvas larger than the padded image; grid order from the top.
enum class ImageAlignment { topLeft, top, topRight, left, center, right, bottomLeft, bottom, bottomRight };

template <> struct EnumCases<ImageAlignment> {
    static constexpr std::array all{
        ImageAlignment::topLeft,    ImageAlignment::top,    ImageAlignment::topRight,
        ImageAlignment::left,       ImageAlignment::center, ImageAlignment::right,
        ImageAlignment::bottomLeft, ImageAlignment::bottom, ImageAlignment::bottomRight};
};

QString toRaw(ImageAlignment value);

inline size_t qHash(ImageAlignment value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
