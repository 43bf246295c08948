#pragma once

#include "Platform/Foundation/Setting.h"

namespace ForegroundCutoutSettings {

// Whether a cut-out is cropped to its subject.
inline constexpr Setting<bool> autoCropEnabled{"backgroundCutout.autoCropEnabled", true};

} // namespace ForegroundCutoutSettings
