#pragma once

#include <cstdint>

// Stored key codes (the platform virtual key codes of the stored formats) of the keys that our
// windows and overlays act on by themselves. KeyCodeTable maps every code to the keys of an X server.
namespace VirtualKey {

constexpr std::uint32_t a = 0, s = 1, z = 6, c = 8, p = 35;
constexpr std::uint32_t returnKey = 36, tab = 48, space = 49, deleteKey = 51, escape = 53;
constexpr std::uint32_t leftShift = 56, rightShift = 60, keypadEnter = 76;
constexpr std::uint32_t home = 115, pageUp = 116, forwardDelete = 117, end = 119, pageDown = 121;
constexpr std::uint32_t leftArrow = 123, rightArrow = 124, downArrow = 125, upArrow = 126;
// PC keys in codes the stored numbering leaves free (KeyCodeTable.h).
constexpr std::uint32_t pause = 66, print = 108, menu = 110, scrollLock = 112, insert = 114;

} // namespace VirtualKey
