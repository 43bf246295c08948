#pragma once

#include "Platform/Foundation/Setting.h"

// The settings of the application's own shell: its status item and its URL scheme.
namespace ApplicationSettings {

inline constexpr Setting<bool> showMenuBarIcon{"showMenuBarIcon", true};
inline constexpr Setting<bool> urlSchemeEnabled{"urlSchemeEnabled", true};
// The status menu's items, as arrays of their raw names.
inline const QString menuBarItemOrderKey = QStringLiteral("menuBar.itemOrder");
inline const QString menuBarHiddenItemsKey = QStringLiteral("menuBar.hiddenItems");

} // namespace ApplicationSettings
