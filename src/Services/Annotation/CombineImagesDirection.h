#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// The direction of a stitched strip; smart picks the one closer to a balanced shape.
enum class CombineImagesDirection { smart, horizontal, vertical };

template <> struct EnumCases<CombineImagesDirection> {
    static constexpr std::array all{CombineImagesDirection::smart, CombineImagesDirection::horizontal,
                                    CombineImagesDirection::vertical};
};

QString toRaw(CombineImagesDirection value);

inline size_t qHash(CombineImagesDirection value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
