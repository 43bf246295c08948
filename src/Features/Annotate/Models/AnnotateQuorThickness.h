#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QString>

#include <array>

// The thickness step of the compact toolbar; it also serves as the tag size.
enum class AnnotateQuorThickness { small, medium, large };

template <> struct EnumCases<AnnotateQuorThickness> {
    static constexpr std::array all{AnnotateQuorThickness::small, AnnotateQuorThickness::medium,
                                    AnnotateQuorThickness::large};
};

QString toRaw(AnnotateQuorThickness value);
double strokeWidth(AnnotateQuorThickness value);
double tagFontSize(AnnotateQuorThickness value);
double dotDiameter(AnnotateQuorThickness value);
// The closest step; a tie goes to the smaller one.
AnnotateQuorThickness nearestThickness(double strokeWidth);
AnnotateQuorThickness nearestTagSize(double tagFontSize);

inline size_t qHash(AnnotateQuorThickness value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
