#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// The aspect-ratio presets of the crop tool.
enum class CropAspectRatio { free, square, ratio4x3, ratio3x2, ratio16x9, ratio21x9 };

template <> struct EnumCases<CropAspectRatio> {
    static constexpr std::array all{CropAspectRatio::free,      CropAspectRatio::square,
                                    CropAspectRatio::ratio4x3,  CropAspectRatio::ratio3x2,
                                    CropAspectRatio::ratio16x9, CropAspectRatio::ratio21x9};
};

QString toRaw(CropAspectRatio value);
inline QString id(CropAspectRatio value) {
    return toRaw(value);
}
// Landscape width over height; 0 for free, which stands for no constraint.
double ratio(CropAspectRatio value);
// The reciprocal for portrait; free stays 0.
double effectiveRatio(CropAspectRatio value, bool isPortrait);
// "Free" (translated) or the ratio's own text; the effective name turns a long-sided ratio
// round in portrait ("9:16").
QString displayName(CropAspectRatio value);
QString effectiveDisplayName(CropAspectRatio value, bool isPortrait);
// The ratios that have a long side to flip.
inline bool hasOrientation(CropAspectRatio value) {
    return value != CropAspectRatio::free && value != CropAspectRatio::square;
}

inline size_t qHash(CropAspectRatio value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
