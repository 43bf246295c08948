#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <array>

// The look of a blurred background: blur, colour controls and tint.
enum class BlurredBackgroundEffect { soft, frosted, vivid, dim };

template <> struct EnumCases<BlurredBackgroundEffect> {
    static constexpr std::array all{BlurredBackgroundEffect::soft, BlurredBackgroundEffect::frosted,
                                    BlurredBackgroundEffect::vivid, BlurredBackgroundEffect::dim};
};

QString toRaw(BlurredBackgroundEffect value);
QString displayName(BlurredBackgroundEffect value);
// Gaussian blur radius in pixels of the filter input.
double blurRadius(BlurredBackgroundEffect value);
// Colour-controls inputs: 1 and 0 leave the image unchanged.
double saturation(BlurredBackgroundEffect value);
double brightness(BlurredBackgroundEffect value);
// A fill of the whole background at the tint opacity.
QColor tintColor(BlurredBackgroundEffect value);
double tintOpacity(BlurredBackgroundEffect value);

inline size_t qHash(BlurredBackgroundEffect value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
