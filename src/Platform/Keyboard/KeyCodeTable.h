#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

// The one table between the stored key codes (the platform virtual key codes of the stored
// formats: 0 is A, 49 is Space, 122 is F1) and the keys of an X server.
//
// X keycodes are the evdev numbering (Linux input code + 8) that every current X server uses, so
// a stored key code names a physical key position, as it does in the stored formats: key code 0 is
// the key right of Caps Lock, which types "a" on a US layout and "q" on a French one.
//
// Keys that the stored numbering has no code for take codes it leaves free:
//   108 Print (Sys Rq), 112 Scroll Lock, 66 Pause, 110 Menu; 114, the Help position, is Insert.
// Those codes have fixed names of their own ("Print", "Scroll Lock", "Pause", "Menu", "Insert").
struct KeyCodeEntry {
    std::uint32_t keyCode = 0;     // stored key code
    std::uint32_t xKeycode = 0;    // evdev X keycode, 0 when the key has none (Fn)
    std::uint32_t usKeysym = 0;    // keysym on a US layout, level 1
    int qtKey = 0;                 // Qt::Key of that keysym
    const char* name = "?";        // fixed name (UTF-8), see keyCodeToString
    char16_t menuCharacter = 0;    // fixed menu key equivalent, 0 when the layout decides
    bool setsFunctionFlag = false; // function, arrow and navigation keys
    bool isModifierKey = false;
};

namespace KeyCodeTable {

// Every key, main-keyboard keys before the keypad keys that share their name.
std::span<const KeyCodeEntry> entries();
const KeyCodeEntry* entry(std::uint32_t keyCode);
const KeyCodeEntry* entryForXKeycode(std::uint32_t xKeycode);
const KeyCodeEntry* entryForKeysym(std::uint32_t keysym); // letters in either case
const KeyCodeEntry* entryForQtKey(int qtKey);

// The fixed name of a key code; "?" for a code without one.
QString fixedName(std::uint32_t keyCode);
// The words on the caps of the named keys, in the interface language ("Rücktaste" in German);
// English until the application sets them at start, before any shortcut is shown.
struct CapNames {
    QString enter = QStringLiteral("Enter");
    QString tab = QStringLiteral("Tab");
    QString backspace = QStringLiteral("Backspace");
    QString escape = QStringLiteral("Esc");
    QString home = QStringLiteral("Home");
    QString end = QStringLiteral("End");
    QString pageUp = QStringLiteral("PgUp");
    QString pageDown = QStringLiteral("PgDn");
    QString forwardDelete = QStringLiteral("Del");
    QString space = QStringLiteral("Space");
    QString insert = QStringLiteral("Insert");
    QString print = QStringLiteral("Print");
    QString pause = QStringLiteral("Pause");
    QString menu = QStringLiteral("Menu");
    QString scrollLock = QStringLiteral("Scroll Lock");
};
void setCapNames(CapNames names);

// The key's cap as Linux desktops write it ("Enter", "Backspace", "Esc", "PgUp", "Del"), in the
// words of CapNames, where the key has a name rather than a character; otherwise the fixed name.
// The configuration file keeps the fixed names.
QString capName(std::uint32_t keyCode);

} // namespace KeyCodeTable
