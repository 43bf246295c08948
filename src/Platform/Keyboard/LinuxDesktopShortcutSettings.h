#pragma once

#include "DesktopShortcutSettings.h"

// GNOME's keybindings through GSettings (the shell's screenshot keys, and the media-keys plug-in of
// earlier releases), else KDE's kglobalshortcutsrc (Spectacle's actions).
class LinuxDesktopShortcutSettings : public DesktopShortcutSettings {
public:
    // `kdeConfigPath` defaults to $XDG_CONFIG_HOME/kglobalshortcutsrc.
    explicit LinuxDesktopShortcutSettings(QString kdeConfigPath = {});

    std::optional<DesktopShortcutReading> readScreenshotShortcuts() override;
    std::optional<QString> openKeyboardSettings() override;

    std::optional<DesktopShortcutReading> readGnome() const;
    std::optional<DesktopShortcutReading> readKde() const;

private:
    QString m_kdeConfigPath;
};
