#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QColor>
#include <QHash>
#include <QString>

#include <optional>

#include <array>

// The seven-colour palette of the compact toolbar.
enum class AnnotateQuorColor { red, yellow, green, blue, black, grey, white };

template <> struct EnumCases<AnnotateQuorColor> {
    static constexpr std::array all{AnnotateQuorColor::red,   AnnotateQuorColor::yellow,
                                    AnnotateQuorColor::green, AnnotateQuorColor::blue,
                                    AnnotateQuorColor::black, AnnotateQuorColor::grey,
                                    AnnotateQuorColor::white};
};

QString toRaw(AnnotateQuorColor value);
QColor color(AnnotateQuorColor value);
bool prefersDarkForeground(AnnotateQuorColor value);
// The text colour on a bubble filled with this colour.
QColor contrastingTextColor(AnnotateQuorColor value);
QString displayName(AnnotateQuorColor value);
// The first palette entry within 0.02 of the colour on each of red, green and blue; nothing
// for a colour without sRGB form or with alpha of 0.5 or less.
std::optional<AnnotateQuorColor> matchingQuorColor(const QColor& color);

inline size_t qHash(AnnotateQuorColor value, size_t seed = 0) {
    return ::qHash(toRaw(value), seed);
}
