/*
 * Records, compares, stores and displays shortcuts made of a stored key code and modifier bits.
 * Key events become shortcuts in fromEvent and are tested against them in matches; JSON is the
 * stored form. Display texts combine the modifier names of a domain with the key's cap name or
 * with what the current layout types, so the same shortcut can read differently by domain and
 * layout. For finding conflicts, shortcuts are reduced to physical keys, which makes those of
 * different domains comparable.
 */
#include "ShortcutConfig.h"

#include "KeyCodeTable.h"
#include "KeyboardLayout.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

using namespace ModifierBits;

// The numbers are stored key codes, that is, key positions, so the letter on the key depends on
// the layout.
const ShortcutConfig ShortcutConfig::defaultFullscreen{20, command | shift};
const ShortcutConfig ShortcutConfig::defaultArea{0, command | shift};
const ShortcutConfig ShortcutConfig::defaultRepeatArea{21, command | shift | control};
const ShortcutConfig ShortcutConfig::defaultAreaAnnotate{26, command | shift};
const ShortcutConfig ShortcutConfig::defaultRecording{15, shift | option};
const ShortcutConfig ShortcutConfig::legacyDefaultRecording{23, command | shift};
const ShortcutConfig ShortcutConfig::defaultPauseResumeRecording{49, command | shift};
const ShortcutConfig ShortcutConfig::defaultScrollingCapture{22, command | shift};
const ShortcutConfig ShortcutConfig::defaultOCR{19, command | shift};
// Shares key code 21 with defaultRepeatArea; only the modifiers, 0xA00 here and 0x1300 there, keep
// the two apart.
const ShortcutConfig ShortcutConfig::defaultSmartElement{21, shift | option};
const ShortcutConfig ShortcutConfig::defaultObjectCutout{18, command | shift};
const ShortcutConfig ShortcutConfig::defaultActiveWindowCapture{25, command | shift};
const ShortcutConfig ShortcutConfig::defaultAnnotate{0, 0};
const ShortcutConfig ShortcutConfig::defaultVideoEditor{14, command | shift};
const ShortcutConfig ShortcutConfig::defaultCloudUploads{37, command | shift};
const ShortcutConfig ShortcutConfig::defaultShortcutList{40, command | shift};
const ShortcutConfig ShortcutConfig::defaultHistory{4, command | shift};

// Needs a key press with at least one stored modifier, so a plain letter can't be recorded, even
// with Caps Lock on. F1 alone passes because its event carries the function flag, which gives
// {122, 0x2000}.
std::optional<ShortcutConfig> ShortcutConfig::fromEvent(const KeyEvent& event) {
    if (event.type != KeyEvent::Type::keyDown)
        return std::nullopt;
    const std::uint32_t bits = ModifierMapping::bitsFromEventFlags(event.modifierFlags);
    if (bits == 0)
        return std::nullopt;
    return ShortcutConfig{event.keyCode, bits};
}

// The modifiers must be equal, not just included: an extra Shift prevents a match. The mask
// removes Caps Lock and keypad flags first. The event type is not looked at, so a key release
// matches as well.
bool ShortcutConfig::matches(const KeyEvent& event) const {
    if (event.keyCode != keyCode)
        return false;
    return (event.modifierFlags & EventFlags::shortcutRelevant) ==
           ModifierMapping::eventFlagsFromBits(modifiers);
}

// Writes both numbers in decimal and in a fixed order; defaultArea gives
// {"keyCode":0,"modifiers":768}.
QByteArray ShortcutConfig::toJson() const {
    return QByteArrayLiteral("{\"keyCode\":") + QByteArray::number(keyCode) +
           QByteArrayLiteral(",\"modifiers\":") + QByteArray::number(modifiers) + '}';
}

// Both members must be present and be whole numbers from 0 to 4294967295; otherwise nothing is
// returned instead of a partly filled shortcut. Other members are ignored.
std::optional<ShortcutConfig> ShortcutConfig::fromJson(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    auto readU32 = [&](const char* name) -> std::optional<std::uint32_t> {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isDouble())
            return std::nullopt;
        const double d = value.toDouble();
        // Must come before the cast, because converting a double outside the target range is
        // undefined behavior. The floor test rejects fractions such as 1.5, which the cast would
        // cut off.
        if (d < 0 || d > 4294967295.0 || std::floor(d) != d)
            return std::nullopt;
        return std::uint32_t(d);
    };
    const auto key = readU32("keyCode");
    const auto mods = readU32("modifiers");
    if (!key || !mods)
        return std::nullopt;
    return ShortcutConfig{*key, *mods};
}

QStringList ShortcutConfig::displayParts(ModifierDomain domain) const {
    QStringList parts = modifierNames(modifiers, domain);
    parts << keyCodeToDisplayString(keyCode);
    return parts;
}

namespace {

// Created on first use, so it is ready even if called while other static objects are being built.
// The reference lets setModifierCapNames replace the shared names.
ShortcutConfig::ModifierCapNames& capNames() {
    static ShortcutConfig::ModifierCapNames names;
    return names;
}

} // namespace

void ShortcutConfig::setModifierCapNames(ModifierCapNames names) {
    capNames() = std::move(names);
}

// Follows the same exchange as ModifierMapping::xModifiers and has to change with it. For 0x1300
// the names are Super, Shift, Control system-wide and Control, Shift, Super in the application.
// The function bit adds no name.
QStringList ShortcutConfig::modifierNames(std::uint32_t modifiers, ModifierDomain domain) {
    const bool systemWide = domain == ModifierDomain::systemWide;
    const ModifierCapNames& names = capNames();
    QStringList parts;
    if (modifiers & command)
        parts << (systemWide ? names.super : names.control);
    if (modifiers & shift)
        parts << names.shift;
    if (modifiers & option)
        parts << names.alt;
    if (modifiers & control)
        parts << (systemWide ? names.control : names.super);
    return parts;
}

QString ShortcutConfig::displayString(ModifierDomain domain) const {
    return displayParts(domain).join(QLatin1Char(' '));
}

QString ShortcutConfig::keyCodeToString(std::uint32_t keyCode) {
    return KeyCodeTable::fixedName(keyCode);
}

// Gives the first character that the key types, in lower case. Nothing comes back without a
// layout, for a key without an X keycode, or when the text holds only control characters.
std::optional<QString> ShortcutConfig::resolvePrintableKeyEquivalent(const KeyboardLayout* layout,
                                                                     std::uint32_t keyCode) {
    if (!layout || keyCode > 0xFFFF)
        return std::nullopt;
    const KeyCodeEntry* entry = KeyCodeTable::entry(keyCode);
    if (!entry || entry->xKeycode == 0)
        return std::nullopt;
    const std::optional<QString> text = layout->keyText(entry->xKeycode);
    if (!text)
        return std::nullopt;
    // Narrows the range from both ends past control characters; if they meet, nothing printable is
    // left.
    qsizetype begin = 0, end = text->size();
    while (begin < end && text->at(begin).category() == QChar::Other_Control)
        ++begin;
    while (end > begin && text->at(end - 1).category() == QChar::Other_Control)
        --end;
    if (begin == end)
        return std::nullopt;
    // A character outside the basic plane takes two UTF-16 units, and cutting it after one would
    // leave half a character.
    const qsizetype length = (text->at(begin).isHighSurrogate() && begin + 1 < end) ? 2 : 1;
    return text->mid(begin, length).toLower();
}

std::optional<QString> ShortcutConfig::currentLayoutPrintableKeyEquivalent(std::uint32_t keyCode) {
    return resolvePrintableKeyEquivalent(KeyboardLayout::current(), keyCode);
}

std::optional<QString> ShortcutConfig::currentLayoutPrintableKeyDisplayString(std::uint32_t keyCode) {
    std::optional<QString> character = currentLayoutPrintableKeyEquivalent(keyCode);
    if (!character)
        return std::nullopt;
    if (character->size() == 1 && character->at(0).isLetter()) {
        const QString upper = character->toUpper();
        // Upper case can be longer than one character: "ß" becomes "SS", so the original is kept.
        return upper.size() == 1 ? upper : *character;
    }
    return character;
}

QString ShortcutConfig::keyCodeToDisplayString(std::uint32_t keyCode) {
    QString name = KeyCodeTable::capName(keyCode);
    // Longer names such as "Enter" stand as they are. A single character, including the "?" of an
    // unknown key, gives way to what the layout types: key code 0 shows "Q" on a French layout.
    if (name.size() > 1)
        return name;
    return currentLayoutPrintableKeyDisplayString(keyCode).value_or(name);
}

// Tries the fixed menu character, then the layout, then a fixed name of one character. "?" is
// excluded because it stands for a missing name, not for a key.
std::optional<QString> ShortcutConfig::menuKeyEquivalent() const {
    const KeyCodeEntry* entry = KeyCodeTable::entry(keyCode);
    if (entry && entry->menuCharacter != 0)
        return QString(QChar(entry->menuCharacter));
    if (auto character = currentLayoutPrintableKeyEquivalent(keyCode))
        return character;
    const QString name = keyCodeToString(keyCode);
    if (name.size() == 1 && name != QStringLiteral("?"))
        return name.toLower();
    return std::nullopt;
}

std::uint64_t ShortcutConfig::menuModifierFlags() const {
    // Drops the function bit, so F1 stored with 0x2000 gives no flags.
    return ModifierMapping::eventFlagsFromBits(modifiers & ~function);
}

PhysicalKeys physicalKeys(const ShortcutConfig& shortcut, ModifierDomain domain) {
    const KeyCodeEntry* entry = KeyCodeTable::entry(shortcut.keyCode);
    PhysicalKeys keys;
    keys.xKeycode = entry ? entry->xKeycode : 0;
    // A key without an X keycode keeps its stored code; otherwise two different keys of that kind
    // would both have keycode 0 and look equal.
    keys.keyCode = keys.xKeycode ? 0 : shortcut.keyCode;
    keys.xModifiers = ModifierMapping::xModifiers(shortcut.modifiers, domain);
    return keys;
}

// System-wide command and application control both mean Super (0x40), so with the same key they
// are equal. The function bit has no X form and makes no difference here.
bool sameKeys(const ShortcutConfig& a, ModifierDomain domainA, const ShortcutConfig& b,
              ModifierDomain domainB) {
    return physicalKeys(a, domainA) == physicalKeys(b, domainB);
}
