#pragma once

#include "Features/VideoEditor/Models/ExportEncoderPreset.h"
#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

enum class ExportQuality { low, medium, high };

template <> struct EnumCases<ExportQuality> {
    static constexpr std::array all{ExportQuality::low, ExportQuality::medium, ExportQuality::high};
};

QString toRaw(ExportQuality quality);
QString localizedLabel(ExportQuality quality);
// Medium and high encode alike; only the size estimate tells them apart.
ExportEncoderPreset exportPreset(ExportQuality quality);
// Single precision, as the size estimate multiplies with it.
float bitrateMultiplier(ExportQuality quality);

inline size_t qHash(ExportQuality quality, size_t seed = 0) {
    return ::qHash(toRaw(quality), seed);
}
