#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// Classic stroked arrow, tapered filled arrow, or outlined.
enum class ArrowType { classic, tapered, outlined };

template <> struct EnumCases<ArrowType> {
    static constexpr std::array all{ArrowType::classic, ArrowType::tapered, ArrowType::outlined};
};

QString toRaw(ArrowType value);
QString displayName(ArrowType value);
QString icon(ArrowType value);

inline size_t qHash(ArrowType value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
