#pragma once

#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

class Accessibility;

// GIO (GSettings and the trash) and libatspi live in a module of their own that is loaded with the
// first reading of the desktop's shortcuts, the first file trashed or the first element capture, so
// that an idle application maps neither them nor what GIO brings (libmount, libblkid, libselinux,
// gmodule, libffi).

// A GSettings key: its string, string-list or boolean ("true" or "false") value, and the schema's
// summary of it (empty when the schema has none).
struct GSettingsText {
    QStringList values;
    QString summary;
};

// The module's one exported symbol: its functions, alive for the life of the process.
#define ZR_DESKTOP_SYMBOL "zrDesktopFunctions"
struct DesktopFunctions {
    // Nothing when the schema or the key is not installed.
    std::optional<GSettingsText> (*readGSettings)(const char* schema, const char* key);
    // Into the freedesktop trash, from which the item can be restored.
    std::expected<void, QString> (*moveToTrash)(const QString& path);
    // AT-SPI2.
    Accessibility* accessibility;
};

namespace DesktopModule {
// The functions, or why the module could not be loaded; loaded with the first call.
std::expected<const DesktopFunctions*, QString> functions();
// Whether the module is mapped, for the idle-memory checks.
bool isLoaded();
} // namespace DesktopModule
