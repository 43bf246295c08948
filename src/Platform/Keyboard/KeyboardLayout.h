#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The user's keyboard layout, as far as shortcut texts need it: what a key types.
class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;

    // The text the X keycode types without modifiers in the active layout, else in the first other
    // layout of the keymap that types ASCII there; dead keys give their spacing character.
    // Nothing when the key types nothing.
    virtual std::optional<QString> keyText(std::uint32_t xKeycode) const = 0;

    // The layout that shortcut texts use; nullptr when none is available (no display).
    static const KeyboardLayout* current();
    // The application installs the X server's layout at start; tests install their own.
    static void setCurrent(const KeyboardLayout* layout);
};
