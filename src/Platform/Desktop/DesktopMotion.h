#pragma once

#include "DesktopModule.h"

// Whether the desktop asks for reduced motion: GNOME's interface setting "enable-animations"
// switched off. Motion stays on where the schema is not installed or the desktop module cannot be
// loaded. Read anew at each call, so a change applies to the next animation.
namespace DesktopMotion {

using GSettingsReader = std::optional<GSettingsText> (*)(const char* schema, const char* key);

bool reducesMotion(GSettingsReader read);
// Through the desktop module.
bool reducesMotion();

} // namespace DesktopMotion
