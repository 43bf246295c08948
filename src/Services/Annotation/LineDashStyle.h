#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>

// Dash pattern of strokes.
enum class LineDashStyle { solid, dashed, dotted };

template <> struct EnumCases<LineDashStyle> {
    static constexpr std::array all{LineDashStyle::solid, LineDashStyle::dashed, LineDashStyle::dotted};
};

QString toRaw(LineDashStyle value);
QString displayName(LineDashStyle value);

// The fixed pattern of the small picker icon.
QList<double> iconDash(LineDashStyle value);
// Painted and unpainted run lengths for stroking at width w (raised to at least 1); empty for solid.
QList<double> dashLengths(LineDashStyle value, double strokeWidth);

inline size_t qHash(LineDashStyle value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
