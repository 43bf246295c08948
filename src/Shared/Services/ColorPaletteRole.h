#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

#include <array>

// The colour roles that have a row of favourite colours, in the order the store visits them.
enum class ColorPaletteRole { canvasBackground, annotationStroke, annotationFill, textBackground };

template <> struct EnumCases<ColorPaletteRole> {
    using R = ColorPaletteRole;
    static constexpr std::array all{R::canvasBackground, R::annotationStroke, R::annotationFill,
                                    R::textBackground};
};

QString toRaw(ColorPaletteRole role);
