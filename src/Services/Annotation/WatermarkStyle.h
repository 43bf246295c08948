#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// How watermark text is laid out over its bounds.
enum class WatermarkStyle { single, diagonal, tiled };

template <> struct EnumCases<WatermarkStyle> {
    static constexpr std::array all{WatermarkStyle::single, WatermarkStyle::diagonal, WatermarkStyle::tiled};
};

QString toRaw(WatermarkStyle value);
QString displayName(WatermarkStyle value);
QString icon(WatermarkStyle value);

double defaultRotationDegrees(WatermarkStyle value);

inline size_t qHash(WatermarkStyle value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
