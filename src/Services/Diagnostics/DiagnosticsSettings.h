#pragma once

#include "Platform/Foundation/Setting.h"

namespace DiagnosticsSettings {

// Whether the diagnostic log is written.
inline constexpr Setting<bool> enabled{"diagnostics.enabled", true};
// How many days of log files are kept, from 1 to 30.
inline constexpr Setting<int> retentionDays{"diagnostics.retentionDays", 3};

} // namespace DiagnosticsSettings
