/*
 * Declares the gradient presets with their list of cases, raw names, colours and a hash over the
 * raw name.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <array>

// The built-in two-colour gradients of the canvas background.
enum class GradientPreset {
    pinkOrange,
    bluePurple,
    greenBlue,
    orangeRed,
    purplePink,
    blueGreen,
    yellowOrange,
    cyanBlue
};

template <> struct EnumCases<GradientPreset> {
    // The array takes its size from this list, so a preset missing here still compiles but is
    // skipped by code that walks the cases. Keep it in step with the enum.
    static constexpr std::array all{GradientPreset::pinkOrange,   GradientPreset::bluePurple,
                                    GradientPreset::greenBlue,    GradientPreset::orangeRed,
                                    GradientPreset::purplePink,   GradientPreset::blueGreen,
                                    GradientPreset::yellowOrange, GradientPreset::cyanBlue};
};

QString toRaw(GradientPreset value);
// Two standard system colours, first at the gradient's start.
std::array<QColor, 2> colors(GradientPreset value);

inline size_t qHash(GradientPreset value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
