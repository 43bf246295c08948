#pragma once

#include <Qt>
#include <cstdint>

// Stored modifier bits of a shortcut (those of the stored formats) and the event-flag bits of a
// key event.
namespace ModifierBits {
constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t option = 0x800;
constexpr std::uint32_t control = 0x1000;
constexpr std::uint32_t function = 0x2000;
constexpr std::uint32_t all = command | shift | option | control | function;
} // namespace ModifierBits

namespace EventFlags {
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t control = 0x40000;
constexpr std::uint64_t option = 0x80000;
constexpr std::uint64_t command = 0x100000;
constexpr std::uint64_t numericPad = 0x200000;
constexpr std::uint64_t function = 0x800000;
constexpr std::uint64_t shortcutRelevant = 0x9E0000; // command, shift, option, control, function
} // namespace EventFlags

// Where a shortcut acts decides which physical keys its stored modifiers mean.
//  - systemWide: hot keys that fire while another application is in front. command is Super, so
//    the defaults (command+shift+A) never take Ctrl+Shift+A from other applications.
//  - application: shortcuts of our own windows follow Qt's mapping, command is Control.
// In both, option is Alt and shift is Shift; control is Control (systemWide) or Super (application).
enum class ModifierDomain { systemWide, application };

// X core modifier masks.
namespace XModifier {
constexpr std::uint16_t shift = 0x1;    // ShiftMask
constexpr std::uint16_t lock = 0x2;     // LockMask
constexpr std::uint16_t control = 0x4;  // ControlMask
constexpr std::uint16_t alt = 0x8;      // Mod1Mask
constexpr std::uint16_t numLock = 0x10; // Mod2Mask on every common keymap
constexpr std::uint16_t super = 0x40;   // Mod4Mask
} // namespace XModifier

namespace ModifierMapping {

// Stored bits to the X modifiers they mean in `domain`. Fn has no X form and is dropped.
std::uint16_t xModifiers(std::uint32_t bits, ModifierDomain domain);
// X modifiers (Shift, Control, Alt, Super; locks ignored) back to stored bits.
std::uint32_t bitsFromXModifiers(std::uint16_t xMask, ModifierDomain domain);
// Qt's modifiers of a key event to platform event flags in `domain`.
std::uint64_t eventFlagsFromQt(Qt::KeyboardModifiers modifiers, ModifierDomain domain);
std::uint64_t eventFlagsFromXModifiers(std::uint16_t xMask, ModifierDomain domain);
std::uint32_t bitsFromEventFlags(std::uint64_t flags);
std::uint64_t eventFlagsFromBits(std::uint32_t bits);

} // namespace ModifierMapping
