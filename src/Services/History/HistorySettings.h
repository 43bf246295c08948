#pragma once

#include "Platform/Foundation/Setting.h"

#include <QString>

class UserDefaults;

// The capture history's settings, and those of its floating panel.
namespace HistorySettings {

inline constexpr Setting<bool> enabled{"history.enabled", true};
inline constexpr Setting<int> retentionDays{"history.retentionDays", 30};
inline constexpr Setting<int> maxCount{"history.maxCount", 500};
// "hud" or "solid".
inline constexpr Setting<QString> backgroundStyle{"history.backgroundStyle", "hud"};
inline constexpr Setting<bool> openOnLaunch{"history.openOnLaunch", false};

inline constexpr Setting<bool> floatingEnabled{"history.floating.enabled", true};
inline constexpr Setting<QString> floatingPosition{"history.floating.position", "topCenter"};
// A capture type's raw value; absent: every type.
inline constexpr Setting<QString> floatingDefaultFilter{"history.floating.defaultFilter", ""};
inline constexpr Setting<int> floatingMaxDisplayedItems{"history.floating.maxDisplayedItems", 10};
inline constexpr Setting<double> floatingScale{"history.floating.scale", 1.0};
inline constexpr Setting<int> floatingAutoClearDays{"history.floating.autoClearDays", 0};
// The panel's toggle-mode hot key: a shortcut's JSON data under this key, and its switch.
inline const QString toggleModeShortcutKey = QStringLiteral("history.toggleModeShortcut");
inline constexpr Setting<bool> toggleModeShortcutEnabled{"history.isToggleModeShortcutEnabled", true};

} // namespace HistorySettings

// The history switch: the stored Boolean, or true when the key is absent or holds anything else.
bool zurivedizoduvuHistoryEnabled(const UserDefaults& defaults);
