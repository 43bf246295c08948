#pragma once

class SoundManager;
class UserDefaults;

// The feedback sounds of the stack and of the capture flows. The stack's own four sounds also
// need the quick-access sound switch; recognition success and capture failure only the
// application-wide one.
enum class QuickAccessSound { appear, dismiss, copy, saveOrOpen, ocrSuccess, failure };

namespace QuickAccessSounds {

const char* soundName(QuickAccessSound sound);
float volume(QuickAccessSound sound);
bool shouldPlay(QuickAccessSound sound, bool reduceMotion, const UserDefaults& defaults);
// Decides on the caller's thread and returns at once; the player plays on its own.
void play(QuickAccessSound sound, bool reduceMotion, const UserDefaults& defaults, SoundManager& sounds);
void play(QuickAccessSound sound, bool reduceMotion);
} // namespace QuickAccessSounds
