/*
 * Maps each wallpaper preset to its raw name, its three colours and the gradient stops made from
 * them.
 */
#include "Shared/Models/WallpaperPreset.h"

QString toRaw(WallpaperPreset value) {
    switch (value) {
    case WallpaperPreset::oceanBreeze:
        return QStringLiteral("oceanBreeze");
    case WallpaperPreset::sunsetGlow:
        return QStringLiteral("sunsetGlow");
    case WallpaperPreset::forestMist:
        return QStringLiteral("forestMist");
    }
    // Reached only by a value outside the enumeration, which gets an empty name.
    return {};
}

std::array<QColor, 3> colors(WallpaperPreset value) {
    const auto c = [](double r, double g, double b) {
        return QColor::fromRgbF(float(r), float(g), float(b));
    };
    switch (value) {
    case WallpaperPreset::oceanBreeze:
        return {c(0.1, 0.4, 0.6), c(0.2, 0.6, 0.8), c(0.4, 0.8, 0.9)};
    case WallpaperPreset::sunsetGlow:
        return {c(0.9, 0.3, 0.2), c(0.95, 0.5, 0.3), c(1.0, 0.7, 0.4)};
    case WallpaperPreset::forestMist:
        return {c(0.1, 0.3, 0.2), c(0.2, 0.5, 0.3), c(0.4, 0.7, 0.5)};
    }
    // Likewise only for a value outside the enumeration: three default, invalid colours.
    return {};
}

// Relies on colors returning them from top to bottom, so the middle one lands at 0.5.
QGradientStops gradientStops(WallpaperPreset value) {
    const auto c = colors(value);
    return {{0.0, c[0]}, {0.5, c[1]}, {1.0, c[2]}};
}
