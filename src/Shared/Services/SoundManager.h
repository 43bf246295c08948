#pragma once

#include "Platform/Foundation/Setting.h"

#include <QMutex>
#include <QString>
#include <optional>

class SoundPlayer;
class UserDefaults;

// The capture sound and the short feedback sounds, all behind the `playSounds` setting (a
// Boolean; anything else reads as off). Named sounds map to freedesktop sound-theme events.
class SoundManager {
public:
    static constexpr Setting<bool> playSounds{"playSounds", false};
    // The quick-access card's own sounds, heard only while playSounds is on as well.
    static constexpr Setting<bool> quickAccessPlaySounds{"quickAccess.playSounds", false};

    SoundManager(UserDefaults& defaults, SoundPlayer& player);
    static SoundManager& shared();

    void playScreenshotCapture();
    // "Pop", "Glass", "Funk", "Purr", "Blow" or "Basso"; any other name plays nothing.
    void play(const QString& name);
    // The same at a volume from 0 to 1.
    void play(const QString& name, float volume);

    static std::optional<QString> eventId(const QString& name);

private:
    bool soundsEnabled() const;

    UserDefaults& m_defaults;
    SoundPlayer& m_player;
    QMutex m_mutex;
    bool m_templateResolved = false;
    std::optional<QString> m_screenshotSoundTemplate;
};
