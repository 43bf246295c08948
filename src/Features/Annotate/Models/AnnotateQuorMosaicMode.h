#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// How the compact toolbar paints mosaics: with a brush, or as dragged rectangles.
enum class AnnotateQuorMosaicMode { point, rectangle };

template <> struct EnumCases<AnnotateQuorMosaicMode> {
    static constexpr std::array all{AnnotateQuorMosaicMode::point, AnnotateQuorMosaicMode::rectangle};
};

QString toRaw(AnnotateQuorMosaicMode value);

inline size_t qHash(AnnotateQuorMosaicMode value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
