/*
 * Declares the orientation of an aspect ratio with its list of cases, its names and a hash.
 */
#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// Orientation of a canvas aspect ratio; vertical takes the reciprocal.
enum class AspectRatioOrientation { horizontal, vertical };

template <> struct EnumCases<AspectRatioOrientation> {
    static constexpr std::array all{AspectRatioOrientation::horizontal, AspectRatioOrientation::vertical};
};

QString toRaw(AspectRatioOrientation value);
QString systemImageName(AspectRatioOrientation value);

// Hashing the raw name lets the enum serve as a QHash key; values with equal names would collide.
inline size_t qHash(AspectRatioOrientation value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
