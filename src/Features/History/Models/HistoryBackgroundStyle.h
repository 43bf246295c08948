#pragma once

#include "Platform/Foundation/RawEnum.h"
#include "Services/History/HistorySettings.h"

class UserDefaults;

// How history surfaces are painted: translucent HUD material or the opaque window colour.
enum class HistoryBackgroundStyle { hud, solid };
QString toRaw(HistoryBackgroundStyle style);
template <> struct EnumCases<HistoryBackgroundStyle> {
    static constexpr std::array all{HistoryBackgroundStyle::hud, HistoryBackgroundStyle::solid};
};

namespace HistoryBackgroundStyles {
// "solid" exactly gives solid; anything else, and nothing stored, gives hud.
HistoryBackgroundStyle currentStoredStyle(const UserDefaults& defaults);
} // namespace HistoryBackgroundStyles
