#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// The effect of blur and blur-stroke annotations. Display names and raw texts differ for
// crystallized, pointillism and halftone: the raw text is stored, the name is shown.
enum class BlurType {
    gaussian,
    pixelated,
    solid,
    hexagonal,
    crystallized,
    pointillism,
    halftone,
    tape,
    washi
};

template <> struct EnumCases<BlurType> {
    static constexpr std::array all{BlurType::gaussian,  BlurType::pixelated,    BlurType::solid,
                                    BlurType::hexagonal, BlurType::crystallized, BlurType::pointillism,
                                    BlurType::halftone,  BlurType::tape,         BlurType::washi};
};

QString toRaw(BlurType value);
QString displayName(BlurType value);
QString icon(BlurType value);

inline size_t qHash(BlurType value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
