#pragma once

#include "Platform/Foundation/Setting.h"

// The annotation editor's settings. They sit below the editor because the settings pane, the
// editor and the configuration file all name them.
namespace AnnotateSettings {

inline constexpr Setting<bool> rememberLastTool{"annotate.rememberLastTool", false};
// A start tool's raw value.
inline constexpr Setting<QString> defaultTool{"annotate.defaultTool", "selection"};
inline constexpr Setting<QString> clipboardImageOpenBehavior{"annotate.clipboardImageOpenBehavior", "ask"};
inline constexpr Setting<bool> closeAfterDrag{"annotate.closeAfterDrag", true};
inline constexpr Setting<bool> bringForwardAfterDrag{"annotate.bringForwardAfterDrag", false};
inline constexpr Setting<bool> quickPropertiesSyncEnabled{"annotate.quickPropertiesSyncEnabled", true};
inline constexpr Setting<bool> combineSaveAsEdit{"annotate.combineSaveAsEdit", true};
inline constexpr Setting<bool> cropSnapToEdgesEnabled{"annotate.cropSnapToEdgesEnabled", true};
inline constexpr Setting<bool> highlighterTextSnappingEnabled{"annotate.highlighterTextSnappingEnabled",
                                                              true};

} // namespace AnnotateSettings
