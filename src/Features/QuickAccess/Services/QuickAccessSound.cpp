/*
 * Gives each feedback sound a name and a volume and decides whether it is played. The longer
 * play() asks shouldPlay() first and only then hands name and volume to the SoundManager; the
 * shorter one supplies the standard defaults and the shared manager.
 */
#include "QuickAccessSound.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Services/SoundManager.h"

namespace QuickAccessSounds {

const char* soundName(QuickAccessSound sound) {
    switch (sound) {
    case QuickAccessSound::appear:
    case QuickAccessSound::copy:
    case QuickAccessSound::saveOrOpen:
        return "Pop";
    case QuickAccessSound::dismiss:
        return "Blow";
    case QuickAccessSound::ocrSuccess:
        return "Glass";
    case QuickAccessSound::failure:
        return "Basso";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new enumerator is not handled.
    return "Pop";
}

float volume(QuickAccessSound sound) {
    switch (sound) {
    case QuickAccessSound::appear:
    case QuickAccessSound::ocrSuccess:
        return 0.3f;
    case QuickAccessSound::copy:
        return 0.5f;
    case QuickAccessSound::dismiss:
    case QuickAccessSound::saveOrOpen:
    case QuickAccessSound::failure:
        return 0.4f;
    }
    return 0.4f;
}

bool shouldPlay(QuickAccessSound sound, bool reduceMotion, const UserDefaults& defaults) {
    if (reduceMotion)
        return false;
    if (!SoundManager::playSounds.readExactly(defaults))
        return false;
    // With playSounds on and quickAccessPlaySounds off, failure still plays "Basso" at 0.4, while
    // copy stays silent.
    if (sound == QuickAccessSound::ocrSuccess || sound == QuickAccessSound::failure)
        return true;
    return SoundManager::quickAccessPlaySounds.readExactly(defaults);
}

void play(QuickAccessSound sound, bool reduceMotion, const UserDefaults& defaults, SoundManager& sounds) {
    if (!shouldPlay(sound, reduceMotion, defaults))
        return;
    sounds.play(QString::fromLatin1(soundName(sound)), volume(sound));
}

void play(QuickAccessSound sound, bool reduceMotion) {
    play(sound, reduceMotion, UserDefaults::standard(), SoundManager::shared());
}

} // namespace QuickAccessSounds
