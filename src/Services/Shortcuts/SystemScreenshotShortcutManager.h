#pragma once

#include "GlobalShortcutKind.h"

#include <QStringList>
#include <optional>

class DesktopShortcutSettings;
class GlobalHotkeys;
class KeyboardShortcutManager;
class UserDefaults;
struct DesktopShortcutReading;

// Finds where a capture hot key uses the same keys as one of the desktop's own screenshot
// shortcuts, names them for the validation warnings, and opens the desktop's keyboard settings.
// It reads the desktop's settings (GNOME's keybindings, KDE's kglobalshortcutsrc) and never
// changes them; where neither can be read it asks the X server whether another client holds the
// keys. Main thread only.
class SystemScreenshotShortcutManager {
public:
    static inline const QString promptSeenKey = QStringLiteral("systemShortcutsDisablePromptSeen");

    struct Dependencies {
        DesktopShortcutSettings* desktop = nullptr;
        GlobalHotkeys* hotkeys = nullptr; // for the probe; nullptr: no probe
        UserDefaults* defaults = nullptr;
        KeyboardShortcutManager* shortcuts = nullptr;
    };
    explicit SystemScreenshotShortcutManager(Dependencies deps);

    // Created on first use with the desktop's settings reader and the probe the application's
    // wiring handed over.
    static SystemScreenshotShortcutManager& shared();
    static void setShared(SystemScreenshotShortcutManager* manager);
    static void setPlatform(DesktopShortcutSettings* desktop, GlobalHotkeys* probe);

    bool hasSeenDisablePrompt() const;
    // Whether a capture hot key that is on and bound uses the keys of a desktop screenshot shortcut
    // relevant to it.
    bool hasConflictingSystemShortcuts();
    // The names of the desktop screenshot shortcuts relevant to `kind` that use the candidate's keys.
    QStringList conflictDescriptions(GlobalShortcutKind kind, const ShortcutConfig& shortcut);
    void openSystemScreenshotSettings();

    // The desktop actions compared with a kind, in order.
    static QStringList relevantDesktopActions(GlobalShortcutKind kind);

private:
    std::optional<DesktopShortcutReading> readHotkeys();
    QStringList matching(GlobalShortcutKind kind, const ShortcutConfig& shortcut,
                         const std::optional<DesktopShortcutReading>& reading);

    Dependencies m_deps;
};
