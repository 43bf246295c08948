#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

// How cards enter and leave the stack.
enum class QuickAccessAnimationStyle { slide, scale };

template <> struct EnumCases<QuickAccessAnimationStyle> {
    static constexpr std::array all{QuickAccessAnimationStyle::slide, QuickAccessAnimationStyle::scale};
};

QString toRaw(QuickAccessAnimationStyle style);
QString displayName(QuickAccessAnimationStyle style);
