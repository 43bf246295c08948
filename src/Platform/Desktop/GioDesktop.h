#pragma once

#include "DesktopModule.h"

// What the desktop module does through GIO.
namespace GioDesktop {
std::optional<GSettingsText> readGSettings(const char* schema, const char* key);
std::expected<void, QString> moveToTrash(const QString& path);
} // namespace GioDesktop
