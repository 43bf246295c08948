#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QSizeF>
#include <QString>
#include <optional>

// How an export's size follows from the source's; the raw values are the picker's texts.
enum class ExportDimensionPreset {
    original,
    ratio1x1,
    ratio4x3,
    ratio3x4,
    ratio3x2,
    ratio2x3,
    ratio16x9,
    ratio9x16,
    percent90,
    percent80,
    percent60,
    percent50,
    percent40,
    percent30,
    percent20,
    custom,
};

template <> struct EnumCases<ExportDimensionPreset> {
    using P = ExportDimensionPreset;
    static constexpr std::array all{P::original,  P::ratio1x1,  P::ratio4x3,  P::ratio3x4,
                                    P::ratio3x2,  P::ratio2x3,  P::ratio16x9, P::ratio9x16,
                                    P::percent90, P::percent80, P::percent60, P::percent50,
                                    P::percent40, P::percent30, P::percent20, P::custom};
};

QString toRaw(ExportDimensionPreset preset);
// Width part by height part, for the ratio presets.
std::optional<QSizeF> aspectRatio(ExportDimensionPreset preset);
std::optional<double> scaleFactor(ExportDimensionPreset preset);
// The picker's text with the size the preset makes of the source.
QString displayLabel(ExportDimensionPreset preset, QSizeF sourceSize);

inline size_t qHash(ExportDimensionPreset preset, size_t seed = 0) {
    return ::qHash(toRaw(preset), seed);
}
