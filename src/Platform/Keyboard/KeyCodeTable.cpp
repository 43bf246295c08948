/*
 * Translates between the stored key codes, X keycodes, US-layout keysyms, Qt keys and names, with
 * one constant table behind all lookups. Each lookup scans the table for the first row that
 * matches in its own column and returns a pointer to that row, or null. Zero in a column means
 * that the key has no such value, so the X, keysym and Qt lookups turn zero away before scanning.
 * Display names come from a replaceable set held apart from the table, with the table's fixed name
 * for the remaining keys.
 */
#include "KeyCodeTable.h"
#include "VirtualKey.h"

#include <Qt>
#include <QtGlobal>
#include <array>

namespace {

// Latin-1 keysyms equal their character; the others are X's named keysyms.
constexpr std::uint32_t XK_Return = 0xff0d, XK_Tab = 0xff09, XK_BackSpace = 0xff08, XK_Escape = 0xff1b,
                        XK_Delete = 0xffff, XK_Home = 0xff50, XK_Left = 0xff51, XK_Up = 0xff52,
                        XK_Right = 0xff53, XK_Down = 0xff54, XK_Prior = 0xff55, XK_Next = 0xff56,
                        XK_End = 0xff57, XK_Insert = 0xff63, XK_Menu = 0xff67, XK_Print = 0xff61,
                        XK_Pause = 0xff13, XK_Scroll_Lock = 0xff14, XK_F1 = 0xffbe, XK_KP_Enter = 0xff8d,
                        XK_KP_Multiply = 0xffaa, XK_KP_Add = 0xffab, XK_KP_Subtract = 0xffad,
                        XK_KP_Decimal = 0xffae, XK_KP_Divide = 0xffaf, XK_KP_0 = 0xffb0, XK_KP_Equal = 0xffbd,
                        XK_Shift_L = 0xffe1, XK_Shift_R = 0xffe2, XK_Control_L = 0xffe3,
                        XK_Control_R = 0xffe4, XK_Caps_Lock = 0xffe5, XK_Alt_L = 0xffe9, XK_Alt_R = 0xffea,
                        XK_Super_L = 0xffeb, XK_Super_R = 0xffec, XF86AudioLowerVolume = 0x1008ff11,
                        XF86AudioMute = 0x1008ff12, XF86AudioRaiseVolume = 0x1008ff13;

// An X keycode is the evdev code plus 8, and Qt numbers its letter keys by the capital letter. For
// 'a' with evdev code 30 this gives X keycode 38, keysym 0x61 and Qt key 65; characters other than
// a to z serve unchanged as both keysym and Qt key.
constexpr KeyCodeEntry character(std::uint32_t code, std::uint32_t evdev, char16_t ch, const char* name) {
    const int qt = (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch;
    return {code, evdev + 8, ch, qt, name, 0, false, false};
}
// For keys whose keysym and Qt key don't follow from a character. menu and fn stay at 0 and false
// unless a row sets them, as the arrow rows do.
constexpr KeyCodeEntry named(std::uint32_t code, std::uint32_t evdev, std::uint32_t keysym, int qtKey,
                             const char* name, char16_t menu = 0, bool fn = false) {
    return {code, evdev + 8, keysym, qtKey, name, menu, fn, false};
}
// number must lie in 1 to 20, the range of names. Keysyms, Qt keys and menu characters each run
// consecutively from F1, so one offset serves all three: F5 with evdev code 63 gets X keycode 71,
// keysym 0xffc2 and menu character 0xF708.
constexpr KeyCodeEntry functionKey(std::uint32_t code, std::uint32_t evdev, int number) {
    constexpr const char* names[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10",
                                     "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20"};
    return {code,
            evdev + 8,
            XK_F1 + number - 1,
            Qt::Key_F1 + number - 1,
            names[number - 1],
            char16_t(0xF704 + number - 1),
            true,
            false};
}
// The rows built here pass 0 as the Qt key, because Qt reports a keypad digit with the same key as
// the main row. A lookup by Qt key therefore ends at the main-row digit, while the X keycode and
// keysym still tell the two apart.
constexpr KeyCodeEntry keypad(std::uint32_t code, std::uint32_t evdev, std::uint32_t keysym, int qtKey,
                              const char* name) {
    return {code, evdev + 8, keysym, qtKey, name, 0, false, false};
}
// Sets the last flag, which is false for the other helpers. Right Shift and right Control pass 0
// as the Qt key, since Qt uses one key for both sides and the lookup should settle on the left
// one.
constexpr KeyCodeEntry modifier(std::uint32_t code, std::uint32_t evdev, std::uint32_t keysym, int qtKey) {
    return {code, evdev + 8, keysym, qtKey, "?", 0, false, true};
}

// Helper rows take the evdev code, but a row written out as KeyCodeEntry must hold the X keycode
// itself, hence its own + 8: volume up is 115 + 8 = 123. The rows are not sorted by code (66
// follows 113), so a binary search would not work here. The array's size follows from the rows.
const std::array kEntries{
    character(0, 30, 'a', "A"),
    character(1, 31, 's', "S"),
    character(2, 32, 'd', "D"),
    character(3, 33, 'f', "F"),
    character(4, 35, 'h', "H"),
    character(5, 34, 'g', "G"),
    character(6, 44, 'z', "Z"),
    character(7, 45, 'x', "X"),
    character(8, 46, 'c', "C"),
    character(9, 47, 'v', "V"),
    // ISO section key: no fixed name, the layout names it.
    KeyCodeEntry{10, 86 + 8, '<', Qt::Key_Less, "?", 0, false, false},
    character(11, 48, 'b', "B"),
    character(12, 16, 'q', "Q"),
    character(13, 17, 'w', "W"),
    character(14, 18, 'e', "E"),
    character(15, 19, 'r', "R"),
    character(16, 21, 'y', "Y"),
    character(17, 20, 't', "T"),
    character(18, 2, '1', "1"),
    character(19, 3, '2', "2"),
    character(20, 4, '3', "3"),
    character(21, 5, '4', "4"),
    character(22, 7, '6', "6"),
    character(23, 6, '5', "5"),
    character(24, 13, '=', "="),
    character(25, 10, '9', "9"),
    character(26, 8, '7', "7"),
    character(27, 12, '-', "-"),
    character(28, 9, '8', "8"),
    character(29, 11, '0', "0"),
    character(30, 27, ']', "]"),
    character(31, 24, 'o', "O"),
    character(32, 22, 'u', "U"),
    character(33, 26, '[', "["),
    character(34, 23, 'i', "I"),
    character(35, 25, 'p', "P"),
    named(36, 28, XK_Return, Qt::Key_Return, "\u21A9", u'\r'),
    character(37, 38, 'l', "L"),
    character(38, 36, 'j', "J"),
    character(39, 40, '\'', "'"),
    character(40, 37, 'k', "K"),
    character(41, 39, ';', ";"),
    character(42, 43, '\\', "\\"),
    character(43, 51, ',', ","),
    character(44, 53, '/', "/"),
    character(45, 49, 'n', "N"),
    character(46, 50, 'm', "M"),
    character(47, 52, '.', "."),
    named(48, 15, XK_Tab, Qt::Key_Tab, "\u21E5", u'\t'),
    named(49, 57, ' ', Qt::Key_Space, "Space", u' '),
    character(50, 41, '`', "`"),
    named(51, 14, XK_BackSpace, Qt::Key_Backspace, "\u232B", u'\x7f'),
    named(53, 1, XK_Escape, Qt::Key_Escape, "\u238B", u'\x1b'),
    modifier(54, 126, XK_Super_R, Qt::Key_Super_R),
    modifier(55, 125, XK_Super_L, Qt::Key_Super_L),
    modifier(56, 42, XK_Shift_L, Qt::Key_Shift),
    modifier(57, 58, XK_Caps_Lock, Qt::Key_CapsLock),
    modifier(58, 56, XK_Alt_L, Qt::Key_Alt),
    modifier(59, 29, XK_Control_L, Qt::Key_Control),
    modifier(60, 54, XK_Shift_R, 0),
    modifier(61, 100, XK_Alt_R, Qt::Key_AltGr),
    modifier(62, 97, XK_Control_R, 0),
    // Fn never reaches the X server: no keycode.
    KeyCodeEntry{63, 0, 0, 0, "fn", 0, false, true},
    functionKey(64, 187, 17),
    keypad(65, 83, XK_KP_Decimal, 0, "."),
    keypad(67, 55, XK_KP_Multiply, 0, "*"),
    keypad(69, 78, XK_KP_Add, 0, "+"),
    KeyCodeEntry{72, 115 + 8, XF86AudioRaiseVolume, Qt::Key_VolumeUp, "?", 0, false, false},
    KeyCodeEntry{73, 114 + 8, XF86AudioLowerVolume, Qt::Key_VolumeDown, "?", 0, false, false},
    KeyCodeEntry{74, 113 + 8, XF86AudioMute, Qt::Key_VolumeMute, "?", 0, false, false},
    keypad(75, 98, XK_KP_Divide, 0, "/"),
    KeyCodeEntry{76, 96 + 8, XK_KP_Enter, Qt::Key_Enter, "\u21A9", u'\r', false, false},
    keypad(78, 74, XK_KP_Subtract, 0, "-"),
    functionKey(79, 188, 18),
    functionKey(80, 189, 19),
    keypad(81, 117, XK_KP_Equal, 0, "="),
    keypad(82, 82, XK_KP_0, 0, "0"),
    keypad(83, 79, XK_KP_0 + 1, 0, "1"),
    keypad(84, 80, XK_KP_0 + 2, 0, "2"),
    keypad(85, 81, XK_KP_0 + 3, 0, "3"),
    keypad(86, 75, XK_KP_0 + 4, 0, "4"),
    keypad(87, 76, XK_KP_0 + 5, 0, "5"),
    keypad(88, 77, XK_KP_0 + 6, 0, "6"),
    keypad(89, 71, XK_KP_0 + 7, 0, "7"),
    functionKey(90, 190, 20),
    keypad(91, 72, XK_KP_0 + 8, 0, "8"),
    keypad(92, 73, XK_KP_0 + 9, 0, "9"),
    functionKey(96, 63, 5),
    functionKey(97, 64, 6),
    functionKey(98, 65, 7),
    functionKey(99, 61, 3),
    functionKey(100, 66, 8),
    functionKey(101, 67, 9),
    functionKey(103, 87, 11),
    functionKey(105, 183, 13),
    functionKey(106, 186, 16),
    functionKey(107, 184, 14),
    functionKey(109, 68, 10),
    functionKey(111, 88, 12),
    functionKey(113, 185, 15),
    // Keys of PC keyboards that the stored numbering has no code for (see the header).
    named(66, 119, XK_Pause, Qt::Key_Pause, "Pause"),
    named(108, 99, XK_Print, Qt::Key_Print, "Print"),
    named(110, 127, XK_Menu, Qt::Key_Menu, "Menu"),
    named(112, 70, XK_Scroll_Lock, Qt::Key_ScrollLock, "Scroll Lock"),
    named(114, 110, XK_Insert, Qt::Key_Insert, "Insert"),
    named(115, 102, XK_Home, Qt::Key_Home, "\u2196", char16_t(0xF729), true),
    named(116, 104, XK_Prior, Qt::Key_PageUp, "\u21DE", char16_t(0xF72C), true),
    named(117, 111, XK_Delete, Qt::Key_Delete, "\u2326", char16_t(0xF728), true),
    functionKey(118, 62, 4),
    named(119, 107, XK_End, Qt::Key_End, "\u2198", char16_t(0xF72B), true),
    functionKey(120, 60, 2),
    named(121, 109, XK_Next, Qt::Key_PageDown, "\u21DF", char16_t(0xF72D), true),
    functionKey(122, 59, 1),
    named(123, 105, XK_Left, Qt::Key_Left, "\u2190", char16_t(0xF702), true),
    named(124, 106, XK_Right, Qt::Key_Right, "\u2192", char16_t(0xF703), true),
    named(125, 108, XK_Down, Qt::Key_Down, "\u2193", char16_t(0xF701), true),
    named(126, 103, XK_Up, Qt::Key_Up, "\u2191", char16_t(0xF700), true),
};

// The table is constant and lives as long as the program, so callers may keep the pointer and must
// not free it. If two rows match, the earlier one wins.
template <typename Pred> const KeyCodeEntry* find(Pred pred) {
    for (const auto& e : kEntries)
        if (pred(e))
            return &e;
    return nullptr;
}

} // namespace

namespace KeyCodeTable {

std::span<const KeyCodeEntry> entries() {
    return kEntries;
}

// Null for a code without a row, such as 52.
const KeyCodeEntry* entry(std::uint32_t keyCode) {
    return find([&](const KeyCodeEntry& e) { return e.keyCode == keyCode; });
}

const KeyCodeEntry* entryForXKeycode(std::uint32_t xKeycode) {
    // The fn row has X keycode 0, so without this test a zero would be taken for fn.
    if (xKeycode == 0)
        return nullptr;
    return find([&](const KeyCodeEntry& e) { return e.xKeycode == xKeycode; });
}

const KeyCodeEntry* entryForKeysym(std::uint32_t keysym) {
    // The table holds letters in lower case, so the keysym of a shifted letter is folded first:
    // 'A', 0x41, becomes 0x61 and finds the same row as 'a'.
    if (keysym >= 'A' && keysym <= 'Z')
        keysym += 'a' - 'A';
    if (keysym == 0)
        return nullptr;
    // Main-row characters win over the keypad's.
    return find([&](const KeyCodeEntry& e) { return e.usKeysym == keysym; });
}

const KeyCodeEntry* entryForQtKey(int qtKey) {
    // Several rows carry Qt key 0, and without this test a zero would return the first of them,
    // right Shift.
    if (qtKey == 0)
        return nullptr;
    // Qt reports Shift+Tab as Key_Backtab, which has no row of its own.
    if (qtKey == Qt::Key_Backtab)
        qtKey = Qt::Key_Tab;
    return find([&](const KeyCodeEntry& e) { return e.qtKey == qtKey; });
}

// "?" is the answer both for a code without a row and for a row that has no fixed name, such as
// the modifiers. The arrows and similar signs lie outside Latin-1, hence the UTF-8 decoding.
QString fixedName(std::uint32_t keyCode) {
    const KeyCodeEntry* e = entry(keyCode);
    return e ? QString::fromUtf8(e->name) : QStringLiteral("?");
}

namespace {

// Built on first use, so it doesn't depend on the order in which static objects are initialised.
// No lock guards the set, so setCapNames must not run while another thread calls capName.
CapNames& capNames() {
    static CapNames names;
    return names;
}

} // namespace

// Replaces the whole set, so a caller who wants to change one name has to supply the others too.
// Strings that capName returned earlier keep their text.
void setCapNames(CapNames names) {
    capNames() = std::move(names);
}

// Until setCapNames has been called, the cases below return whatever a default CapNames holds.
QString capName(std::uint32_t keyCode) {
    const CapNames& names = capNames();
    switch (keyCode) {
    case VirtualKey::returnKey:
    case VirtualKey::keypadEnter:
        return names.enter;
    case VirtualKey::tab:
        return names.tab;
    // deleteKey is the key that erases backwards, so it takes the backspace name; forwardDelete
    // has its own case.
    case VirtualKey::deleteKey:
        return names.backspace;
    case VirtualKey::escape:
        return names.escape;
    case VirtualKey::home:
        return names.home;
    case VirtualKey::end:
        return names.end;
    case VirtualKey::pageUp:
        return names.pageUp;
    case VirtualKey::pageDown:
        return names.pageDown;
    case VirtualKey::forwardDelete:
        return names.forwardDelete;
    case VirtualKey::space:
        return names.space;
    case VirtualKey::insert:
        return names.insert;
    case VirtualKey::print:
        return names.print;
    case VirtualKey::pause:
        return names.pause;
    case VirtualKey::menu:
        return names.menu;
    case VirtualKey::scrollLock:
        return names.scrollLock;
    default:
        // A code not listed above keeps its name from the table, or "?" when it has no row.
        return fixedName(keyCode);
    }
}

} // namespace KeyCodeTable
