/*
 * Turns shortcut names from the configuration file into stored key codes and modifier bits, and
 * back again. Reading enters through shortcut or overlayShortcut, which combine a key lookup and a
 * modifier lookup and give nothing as soon as either fails. Writing goes the other way, taking the
 * key's name from the shared key table and the modifier names from the table here. The two local
 * tables are built on first use and not changed afterwards, so calls may come in any order.
 */
#include "ZelkConfigurationShortcutCodec.h"

#include "Platform/Keyboard/KeyCodeTable.h"

using Codec = ZelkConfigurationShortcutCodec;

const QList<Codec::KeyName>& Codec::keyNames() {
    // Names must be upper case, because keyCode upper-cases its input before comparing. Several
    // names may share one code: DELETE and BACKSPACE both read as 51. Export doesn't consult this
    // list.
    static const QList<KeyName> names = {
        {"0", 29},       {"1", 18},      {"2", 19},       {"3", 20},      {"4", 21},       {"5", 23},
        {"6", 22},       {"7", 26},      {"8", 28},       {"9", 25},      {"A", 0},        {"B", 11},
        {"C", 8},        {"D", 2},       {"E", 14},       {"F", 3},       {"G", 5},        {"H", 4},
        {"I", 34},       {"J", 38},      {"K", 40},       {"L", 37},      {"M", 46},       {"N", 45},
        {"O", 31},       {"P", 35},      {"Q", 12},       {"R", 15},      {"S", 1},        {"T", 17},
        {"U", 32},       {"V", 9},       {"W", 13},       {"X", 7},       {"Y", 16},       {"Z", 6},
        {"F1", 122},     {"F2", 120},    {"F3", 99},      {"F4", 118},    {"F5", 96},      {"F6", 97},
        {"F7", 98},      {"F8", 100},    {"F9", 101},     {"F10", 109},   {"F11", 103},    {"F12", 111},
        {"F13", 105},    {"F14", 107},   {"F15", 113},    {"F16", 106},   {"F17", 64},     {"F18", 79},
        {"F19", 80},     {"F20", 90},    {"SPACE", 49},   {"\u232B", 51}, {"DELETE", 51},  {"BACKSPACE", 51},
        {"\u21A9", 36},  {"RETURN", 36}, {"ENTER", 36},   {"\u238B", 53}, {"ESC", 53},     {"ESCAPE", 53},
        {"\u21E5", 48},  {"TAB", 48},    {"\u2190", 123}, {"LEFT", 123},  {"\u2192", 124}, {"RIGHT", 124},
        {"\u2191", 126}, {"UP", 126},    {"\u2193", 125}, {"DOWN", 125},
    };
    return names;
}

const QList<Codec::ModifierName>& Codec::modifierNames() {
    static const QList<ModifierName> names = {
        {"command", ModifierBits::command, true}, {"cmd", ModifierBits::command, false},
        {"shift", ModifierBits::shift, true},     {"option", ModifierBits::option, true},
        {"alt", ModifierBits::option, false},     {"control", ModifierBits::control, true},
        {"ctrl", ModifierBits::control, false},
    };
    return names;
}

std::optional<quint32> Codec::keyCode(const QString& name) {
    // " esc " becomes "ESC" and gives 53.
    const QString wanted = name.trimmed().toUpper();
    for (const KeyName& entry : keyNames())
        if (wanted == QString::fromUtf8(entry.name))
            return entry.keyCode;
    // Every other name that export writes reads back; where two keys share a name (the keypad's
    // digits), the main keyboard's comes first in the key table and wins.
    if (wanted.isEmpty() || wanted == QLatin1String("?"))
        return std::nullopt;
    for (const KeyCodeEntry& entry : KeyCodeTable::entries())
        if (wanted == QString::fromUtf8(entry.name).toUpper())
            return entry.keyCode;
    return std::nullopt;
}

std::optional<quint32> Codec::carbonModifiers(const QStringList& names) {
    // An empty list succeeds with mask 0, which differs from the empty result for an unknown name.
    // Repeats and aliases are harmless: "cmd" with "command" sets the same bit twice.
    quint32 mask = 0;
    for (const QString& name : names) {
        const QString wanted = name.toLower();
        const auto& table = modifierNames();
        const auto entry = std::ranges::find_if(
            table, [&](const ModifierName& m) { return wanted == QLatin1String(m.name); });
        if (entry == table.end())
            return std::nullopt;
        mask |= entry->bit;
    }
    return mask;
}

std::optional<Codec::KeyCombination> Codec::shortcut(const QString& key, const QStringList& modifiers,
                                                     bool requireModifier) {
    auto combination = overlayShortcut(key, modifiers);
    // Only a zero mask is refused, so shift alone passes here; callers that need a stronger
    // modifier test for it themselves.
    if (combination && requireModifier && combination->modifiers == 0)
        return std::nullopt;
    return combination;
}

std::optional<Codec::KeyCombination> Codec::overlayShortcut(const QString& key,
                                                            const QStringList& modifiers) {
    // The optional is tested, not the number, since code 0 is a valid key (A).
    const auto code = keyCode(key);
    if (!code)
        return std::nullopt;
    const auto mask = carbonModifiers(modifiers);
    if (!mask)
        return std::nullopt;
    return KeyCombination{*code, *mask};
}

QString Codec::exportKey(KeyCombination shortcut) {
    return keyCodeToString(shortcut.keyCode);
}

QStringList Codec::exportModifiers(KeyCombination shortcut) {
    QStringList names;
    // Skipping aliases keeps a set bit from being written twice, as "command" and "cmd". Bits
    // outside the table are dropped.
    for (const ModifierName& entry : modifierNames())
        if (entry.written && (shortcut.modifiers & entry.bit))
            names.append(QLatin1String(entry.name));
    return names;
}

QString Codec::keyCodeToString(quint32 keyCode) {
    // A "?" returned here doesn't read back: keyCode refuses it.
    return KeyCodeTable::fixedName(keyCode);
}
