#pragma once

#include "Platform/Foundation/Setting.h"

// The screenshot settings: what a capture shows and leaves out, and how the area selection behaves.
namespace CaptureSettings {

inline constexpr Setting<bool> hideDesktopIcons{"hideDesktopIcons", false};
inline constexpr Setting<bool> hideDesktopWidgets{"hideDesktopWidgets", false};
inline constexpr Setting<bool> includeOwnApp{"screenshot.includeOwnApp", false};
inline constexpr Setting<bool> showCursor{"screenshot.showCursor", false};
inline constexpr Setting<bool> freezeArea{"screenshot.freezeArea", false};
inline constexpr Setting<bool> livePassthrough{"screenshot.livePassthrough", true};
inline constexpr Setting<bool> includeWindowShadow{"capture.includeWindowShadow", true};
inline constexpr Setting<bool> showSelectionAreaOverlay{"screenshot.showSelectionAreaOverlay", true};
inline constexpr Setting<bool> reverseMagnifierZoomDirection{"screenshot.reverseMagnifierZoomDirection",
                                                             false};
inline constexpr Setting<bool> showMagnifierByDefault{"screenshot.showMagnifierByDefault", true};
inline constexpr Setting<bool> showMagnifierColorPanel{"screenshot.showMagnifierColorPanel", true};
inline constexpr Setting<bool> autoDetectWindowUnderCursor{"screenshot.autoDetectWindowUnderCursor", true};
inline constexpr Setting<bool> autoDetectElementUnderCursor{"screenshot.autoDetectElementUnderCursor", false};
// "hex" or "rgb", as the magnifier's colour panel last showed it.
inline constexpr Setting<QString> magnifierColorFormat{"screenshot.magnifierColorFormat", "rgb"};

} // namespace CaptureSettings
