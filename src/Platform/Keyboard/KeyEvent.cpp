/*
 * Turns Qt key events and X server keys into KeyEvent values. Both paths look the key up in
 * KeyCodeTable, map the modifiers through ModifierMapping for the caller's domain, and add the
 * implied function flag last, unless the key is itself a modifier.
 */
#include "KeyEvent.h"

#include "KeyCodeTable.h"

#include <QKeyEvent>

std::uint64_t KeyEvent::withImpliedFunctionFlag(std::uint32_t keyCode, std::uint64_t flags) {
    const KeyCodeEntry* entry = KeyCodeTable::entry(keyCode);
    // Caps Lock and the keypad flag are left out, so they don't stop the function flag. F1 (122)
    // with flags 0 gives 0x800000, while with Shift it stays 0x20000.
    constexpr std::uint64_t others =
        EventFlags::command | EventFlags::shift | EventFlags::option | EventFlags::control;
    if (entry && entry->setsFunctionFlag && !(flags & others))
        flags |= EventFlags::function;
    return flags;
}

std::optional<KeyEvent> KeyEvent::fromQt(const QKeyEvent& event, ModifierDomain domain) {
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::KeyRelease)
        return std::nullopt;
    KeyEvent out;
    // The scan code comes first because it names the physical position; the Qt key depends on the
    // layout and serves only when the scan code is not in the table.
    const KeyCodeEntry* entry = KeyCodeTable::entryForXKeycode(event.nativeScanCode());
    if (!entry)
        entry = KeyCodeTable::entryForQtKey(event.key());
    // An unknown key gets 0xFFFF, since 0 would mean the A key.
    out.keyCode = entry ? entry->keyCode : 0xFFFF;
    const bool isModifierKey = (entry && entry->isModifierKey) || event.key() == Qt::Key_Meta ||
                               event.key() == Qt::Key_Super_L || event.key() == Qt::Key_Super_R;
    out.type =
        isModifierKey ? Type::flagsChanged : (event.type() == QEvent::KeyPress ? Type::keyDown : Type::keyUp);
    out.modifierFlags = ModifierMapping::eventFlagsFromQt(event.modifiers(), domain);
    if (!isModifierKey)
        out.modifierFlags = withImpliedFunctionFlag(out.keyCode, out.modifierFlags);
    out.isRepeat = event.isAutoRepeat();

    // Control and Super turn letters into control characters or nothing; the key itself is meant.
    const QString text = event.text();
    // Ctrl+A arrives as control character 1, which is not printable, so key 0x41 is used and gives
    // "a".
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    if (!printable && event.key() >= 0x20 && event.key() < 0x7f)
        out.charactersIgnoringModifiers = QString(QChar(event.key())).toLower();
    else
        out.charactersIgnoringModifiers = text;
    return out;
}

KeyEvent KeyEvent::fromX(std::uint32_t xKeycode, std::uint16_t xState, Type type, bool isRepeat,
                         ModifierDomain domain) {
    // charactersIgnoringModifiers stays empty on this path.
    KeyEvent out;
    const KeyCodeEntry* entry = KeyCodeTable::entryForXKeycode(xKeycode);
    out.keyCode = entry ? entry->keyCode : 0xFFFF;
    out.type = (entry && entry->isModifierKey) ? Type::flagsChanged : type;
    out.modifierFlags = ModifierMapping::eventFlagsFromXModifiers(xState, domain);
    if (out.type != Type::flagsChanged)
        out.modifierFlags = withImpliedFunctionFlag(out.keyCode, out.modifierFlags);
    out.isRepeat = isRepeat;
    return out;
}
