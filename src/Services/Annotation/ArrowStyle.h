#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// Straight, or one quadratic curve bent to one side of the chord.
enum class ArrowStyle { straight, curvedRight, curvedLeft };

template <> struct EnumCases<ArrowStyle> {
    static constexpr std::array all{ArrowStyle::straight, ArrowStyle::curvedRight, ArrowStyle::curvedLeft};
};

QString toRaw(ArrowStyle value);
QString displayName(ArrowStyle value);
QString icon(ArrowStyle value);
bool supportsBendDirection(ArrowStyle value);

// Besides the three raw texts, the older stored texts "curve" and "elbow" both read as
// curvedRight. Every reader of a stored arrow style (session manifests, remembered tool
// settings) goes through this one table.
template <> std::optional<ArrowStyle> fromRaw<ArrowStyle>(QStringView raw);

inline size_t qHash(ArrowStyle value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
