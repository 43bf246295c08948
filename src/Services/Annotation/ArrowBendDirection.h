#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// The side a curved arrow bends to; implied by its style, never stored.
enum class ArrowBendDirection { primary, alternate };

template <> struct EnumCases<ArrowBendDirection> {
    static constexpr std::array all{ArrowBendDirection::primary, ArrowBendDirection::alternate};
};

QString toRaw(ArrowBendDirection value);
QString displayName(ArrowBendDirection value);
QString icon(ArrowBendDirection value);

ArrowBendDirection toggled(ArrowBendDirection value);

inline size_t qHash(ArrowBendDirection value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
