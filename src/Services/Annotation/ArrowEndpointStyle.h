/*
 * Declares the arrow end decorations with their case list, text lookups and hash.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// The decoration at one end of an arrow.
enum class ArrowEndpointStyle { none, arrow, circle };

template <> struct EnumCases<ArrowEndpointStyle> {
    static constexpr std::array all{ArrowEndpointStyle::none, ArrowEndpointStyle::arrow,
                                    ArrowEndpointStyle::circle};
};

QString toRaw(ArrowEndpointStyle value);
QString displayName(ArrowEndpointStyle value);
QString icon(ArrowEndpointStyle value);

// Hashes the raw text instead of the number, so reordering the enumerators leaves hashes unchanged
// for a given seed.
inline size_t qHash(ArrowEndpointStyle value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
