#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// How combined images are laid out: stitched in a strip or placed freely.
enum class CombineImagesMode { autoStitch, freeCanvas };

template <> struct EnumCases<CombineImagesMode> {
    static constexpr std::array all{CombineImagesMode::autoStitch, CombineImagesMode::freeCanvas};
};

QString toRaw(CombineImagesMode value);

inline size_t qHash(CombineImagesMode value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
