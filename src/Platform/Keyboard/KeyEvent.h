#pragma once

#include "ModifierDomain.h"

#include <QString>
#include <cstdint>
#include <optional>

class QKeyEvent;

// A key event in the terms of the stored formats: the stored key code and platform event flags.
struct KeyEvent {
    enum class Type { keyDown, keyUp, flagsChanged };

    Type type = Type::keyDown;
    std::uint32_t keyCode = 0;
    std::uint64_t modifierFlags = 0;
    // What the key types with Shift applied and every other modifier ignored.
    QString charactersIgnoringModifiers;
    bool isRepeat = false;

    // A Qt key event of one of our windows, its modifiers read in `domain`. Function, arrow and
    // navigation keys pressed without another modifier carry the function flag: the keyboard's Fn
    // key never reaches the X server, and this way those keys alone can still be recorded.
    // Nothing for an event that is not a key press or release.
    static std::optional<KeyEvent> fromQt(const QKeyEvent& event, ModifierDomain domain);

    // A key of the X server (evdev keycode and core modifier state).
    static KeyEvent fromX(std::uint32_t xKeycode, std::uint16_t xState, Type type, bool isRepeat,
                          ModifierDomain domain);

    // Adds the function flag to function, arrow and navigation keys held without other modifiers.
    static std::uint64_t withImpliedFunctionFlag(std::uint32_t keyCode, std::uint64_t flags);
};
