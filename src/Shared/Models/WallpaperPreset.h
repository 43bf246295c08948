#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QColor>
#include <QGradient>
#include <QHash>
#include <QString>

#include <array>

// Built-in gradient wallpapers, named by a "preset" URL whose host is the raw value.
enum class WallpaperPreset { oceanBreeze, sunsetGlow, forestMist };

template <> struct EnumCases<WallpaperPreset> {
    static constexpr std::array all{WallpaperPreset::oceanBreeze, WallpaperPreset::sunsetGlow,
                                    WallpaperPreset::forestMist};
};

QString toRaw(WallpaperPreset value);
// Three opaque sRGB colours, drawn as a linear gradient from the top edge to the bottom edge.
std::array<QColor, 3> colors(WallpaperPreset value);
// The same colours as evenly spaced stops from the top (0) to the bottom (1).
QGradientStops gradientStops(WallpaperPreset value);

inline size_t qHash(WallpaperPreset value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
