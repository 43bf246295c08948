#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

#include <array>

// The colour roles that have a row of favourite colours, in the order the store visits them.
enum class AnnotateColorPaletteRole { canvasBackground, annotationStroke, annotationFill, textBackground };

template <> struct EnumCases<AnnotateColorPaletteRole> {
    using R = AnnotateColorPaletteRole;
    static constexpr std::array all{R::canvasBackground, R::annotationStroke, R::annotationFill,
                                    R::textBackground};
};

QString toRaw(AnnotateColorPaletteRole role);
