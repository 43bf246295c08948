#pragma once

#include "ShortcutConfig.h"

#include <QString>
#include <optional>
#include <vector>

// One screenshot action of the desktop with the keys it is bound to.
struct DesktopShortcut {
    QString actionId;                     // "gnome-shell:show-screenshot-ui", "gnome-media-keys:screenshot",
                                          // "kde:FullScreenScreenShot"
    QString displayName;                  // the desktop's own name of the action
    std::vector<ShortcutConfig> bindings; // in the system-wide domain; empty when switched off
};

struct DesktopShortcutReading {
    QString source; // "GSettings" or "kglobalshortcutsrc"
    std::vector<DesktopShortcut> shortcuts;
};

// The desktop's own screenshot shortcuts, read only, and its keyboard-shortcut settings.
class DesktopShortcutSettings {
public:
    virtual ~DesktopShortcutSettings() = default;

    // Read afresh on every call; nothing when the desktop keeps no screenshot shortcuts we can read.
    virtual std::optional<DesktopShortcutReading> readScreenshotShortcuts() = 0;
    // Starts the desktop's keyboard-shortcut settings; the command line started, or nothing when
    // no settings tool is installed.
    virtual std::optional<QString> openKeyboardSettings() = 0;
};

// GNOME's and KDE's forms of a key binding, in the system-wide domain. Nothing for keys this
// system has no code for.
namespace DesktopAccelerators {
std::optional<ShortcutConfig> fromGtk(const QString& accelerator); // "<Super><Shift>s", "Print"
std::optional<ShortcutConfig> fromKde(const QString& keySequence); // "Meta+Shift+Print"
} // namespace DesktopAccelerators
