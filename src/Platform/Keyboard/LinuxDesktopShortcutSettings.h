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
    // The text of a kglobalshortcutsrc: Spectacle's actions, or nothing when it has no Spectacle group.
    static std::optional<DesktopShortcutReading> parseKde(const QByteArray& text);
    static constexpr qint64 kdeConfigReadLimit = 4 * 1024 * 1024;

private:
    QString m_kdeConfigPath;
};
