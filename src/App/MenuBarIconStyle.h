#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>
#include <optional>

// The looks of the idle status icon. Raw values (the case names) are persisted.
enum class MenuBarIconStyle { default_, cameraViewfinder, cameraFill, scissors, photoOnRectangle, custom };

// `default_` stands for "default": a C++ keyword.
QString toRaw(MenuBarIconStyle style);
template <> struct EnumCases<MenuBarIconStyle> {
    using S = MenuBarIconStyle;
    static constexpr std::array all{S::default_, S::cameraViewfinder, S::cameraFill,
                                    S::scissors, S::photoOnRectangle, S::custom};
};

namespace MenuBarIconStyles {
// The symbol of the style; none for `default` (the viewfinder, with the built-in image behind it)
// and `custom` (the user's file).
std::optional<QString> symbolName(MenuBarIconStyle style);
} // namespace MenuBarIconStyles
