/*
 * Converts modifiers between stored bits, X masks, Qt modifiers and event flags. The domain
 * matters only on the X side, where command and control trade places between Super and Control. Qt
 * modifiers therefore go through an X mask and stored bits before they become event flags, which
 * keeps the exchange in one pair of functions that must stay inverse to each other.
 */
#include "ModifierDomain.h"

namespace ModifierMapping {

// command and shift (0x300) give Super and Shift (0x41) system-wide, but Control and Shift (0x5)
// in the application.
std::uint16_t xModifiers(std::uint32_t bits, ModifierDomain domain) {
    std::uint16_t mask = 0;
    const bool systemWide = domain == ModifierDomain::systemWide;
    if (bits & ModifierBits::command)
        mask |= systemWide ? XModifier::super : XModifier::control;
    if (bits & ModifierBits::control)
        mask |= systemWide ? XModifier::control : XModifier::super;
    if (bits & ModifierBits::option)
        mask |= XModifier::alt;
    if (bits & ModifierBits::shift)
        mask |= XModifier::shift;
    return mask;
}

// Undoes xModifiers for the same domain: 0x41 system-wide gives 0x300 again. With the other
// domain, command and control would come back exchanged.
std::uint32_t bitsFromXModifiers(std::uint16_t xMask, ModifierDomain domain) {
    const bool systemWide = domain == ModifierDomain::systemWide;
    std::uint32_t bits = 0;
    if (xMask & XModifier::super)
        bits |= systemWide ? ModifierBits::command : ModifierBits::control;
    if (xMask & XModifier::control)
        bits |= systemWide ? ModifierBits::control : ModifierBits::command;
    if (xMask & XModifier::alt)
        bits |= ModifierBits::option;
    if (xMask & XModifier::shift)
        bits |= ModifierBits::shift;
    return bits;
}

// Needs no domain, since both sides use the same modifier names; only the bit values differ.
std::uint64_t eventFlagsFromBits(std::uint32_t bits) {
    std::uint64_t flags = 0;
    if (bits & ModifierBits::command)
        flags |= EventFlags::command;
    if (bits & ModifierBits::shift)
        flags |= EventFlags::shift;
    if (bits & ModifierBits::option)
        flags |= EventFlags::option;
    if (bits & ModifierBits::control)
        flags |= EventFlags::control;
    if (bits & ModifierBits::function)
        flags |= EventFlags::function;
    return flags;
}

// Caps Lock and keypad flags have no stored bit and are dropped.
std::uint32_t bitsFromEventFlags(std::uint64_t flags) {
    std::uint32_t bits = 0;
    if (flags & EventFlags::command)
        bits |= ModifierBits::command;
    if (flags & EventFlags::shift)
        bits |= ModifierBits::shift;
    if (flags & EventFlags::option)
        bits |= ModifierBits::option;
    if (flags & EventFlags::control)
        bits |= ModifierBits::control;
    if (flags & EventFlags::function)
        bits |= ModifierBits::function;
    return bits;
}

std::uint64_t eventFlagsFromXModifiers(std::uint16_t xMask, ModifierDomain domain) {
    std::uint64_t flags = eventFlagsFromBits(bitsFromXModifiers(xMask, domain));
    // Added from the mask itself because stored bits can't carry Caps Lock.
    if (xMask & XModifier::lock)
        flags |= EventFlags::capsLock;
    return flags;
}

// In the application domain Qt's Control becomes 0x4, then command 0x100, then flag 0x100000.
std::uint64_t eventFlagsFromQt(Qt::KeyboardModifiers modifiers, ModifierDomain domain) {
    std::uint16_t x = 0;
    if (modifiers & Qt::ShiftModifier)
        x |= XModifier::shift;
    if (modifiers & Qt::ControlModifier)
        x |= XModifier::control;
    if (modifiers & Qt::AltModifier)
        x |= XModifier::alt;
    if (modifiers & Qt::MetaModifier)
        x |= XModifier::super;
    std::uint64_t flags = eventFlagsFromXModifiers(x, domain);
    // An X mask has no keypad bit, so this flag is added after the conversion.
    if (modifiers & Qt::KeypadModifier)
        flags |= EventFlags::numericPad;
    return flags;
}

} // namespace ModifierMapping
