/*
 * Checks the translation between stored shortcuts, a key code with a mask of modifier bits, and
 * the names a config file uses for them. Export turns a code into one key name and a mask into a
 * list of modifier names; reading takes the two back, and an empty result stands for a name it
 * does not know. The way back is not exact for all input: keypad keys return as main-row keys, and
 * modifier bits without a name are dropped.
 */
#include "Services/Configuration/ZelkConfigurationShortcutCodec.h"
#include "Platform/Keyboard/KeyCodeTable.h"
#include "TomlTestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

using toml_test::u;

namespace {

using Codec = ZelkConfigurationShortcutCodec;
using Keys = Codec::KeyCombination;

TEST(ZelkConfigurationShortcutCodec, KeyNamesRoundTrip) {
    // Pins the size of the table, so adding or removing a name has to be matched here.
    ASSERT_EQ(Codec::keyNames().size(), 76);
    for (const auto& entry : Codec::keyNames()) {
        const QString name = u(entry.name);
        EXPECT_EQ(Codec::keyCode(name), entry.keyCode) << entry.name;
        EXPECT_EQ(Codec::keyCode(name.toLower()), entry.keyCode) << entry.name;
        // What export writes for the code reads back as the same code.
        const QString written = Codec::exportKey({entry.keyCode, 0});
        EXPECT_EQ(Codec::keyCode(written), entry.keyCode)
            << entry.name << " written as " << written.toStdString();
    }
}

// Every key of the key table that has a name exports by it and reads back as itself, or, where
// the keypad shares a name with the main keyboard, as the main keyboard's key of that name.
TEST(ZelkConfigurationShortcutCodec, EveryNamedKeyOfTheKeyTableRoundTrips) {
    int named = 0;
    for (const KeyCodeEntry& key : KeyCodeTable::entries()) {
        // 0x300 is command and shift together. At least one modifier is needed below, where
        // shortcut is called with true and would refuse a bare key.
        const QString written = Codec::exportKey({key.keyCode, 0x300});
        EXPECT_EQ(written, KeyCodeTable::fixedName(key.keyCode));
        // A question mark stands for a key without a name. It cannot be read back, so such keys
        // are left out of the round trip.
        if (written == u("?"))
            continue;
        ++named;
        const auto read = Codec::shortcut(written, Codec::exportModifiers({key.keyCode, 0x300}), true);
        ASSERT_TRUE(read) << key.keyCode << " written as " << written.toStdString();
        EXPECT_EQ(read->modifiers, 0x300u);
        // Finds the first table entry with the written name. Keypad 5 (code 87) is written as 5
        // and has to be read as code 23, so the main keyboard's entries must come before the
        // keypad's.
        const auto first = std::ranges::find_if(KeyCodeTable::entries(), [&](const KeyCodeEntry& e) {
            return QString::fromUtf8(e.name).compare(written, Qt::CaseInsensitive) == 0;
        });
        EXPECT_EQ(read->keyCode, first->keyCode) << key.keyCode << " written as " << written.toStdString();
    }
    // Guards against a loop that passes because it skipped nearly everything as unnamed.
    EXPECT_GT(named, 100);
    // The keys of PC keyboards that the stored numbering lacks come back too.
    for (const auto& [code, name] : std::vector<std::pair<quint32, const char*>>{
             {108, "Print"}, {66, "Pause"}, {110, "Menu"}, {112, "Scroll Lock"}, {114, "Insert"}}) {
        EXPECT_EQ(Codec::exportKey({code, 0}), u(name));
        EXPECT_EQ(Codec::keyCode(u(name).toLower()), code) << name;
    }
}

TEST(ZelkConfigurationShortcutCodec, ReadsKeyNames) {
    // Key names are trimmed and matched without regard to case. Code 0 is a real key, A, so "not
    // found" has to be an empty optional and cannot be expressed as 0.
    const std::pair<const char*, std::optional<quint32>> cases[] = {
        {" a ", 0},     {"esc", 53},    {"Escape", 53},    {"\u238B", 53},  {"f20", 90},
        {"space", 49},  {"enter", 36},  {"Backspace", 51}, {"\n\tz\n", 6},  {"\u2318", {}},
        {"Home", {}},   {"PageUp", {}}, {"=", 24},         {"?", {}},       {"", {}},
        {"F21", {}},    {"fn", 63},     {"AA", {}},        {"\u2326", 117}, {"scroll lock", 112},
        {"Scroll", {}},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(Codec::keyCode(u(name)), code) << name;
}

TEST(ZelkConfigurationShortcutCodec, ModifierNamesAndAliasesRoundTrip) {
    for (const auto& entry : Codec::modifierNames()) {
        EXPECT_EQ(Codec::carbonModifiers({u(entry.name)}), entry.bit) << entry.name;
        EXPECT_EQ(Codec::carbonModifiers({u(entry.name).toUpper()}), entry.bit) << entry.name;
    }
    const quint32 named =
        ModifierBits::command | ModifierBits::shift | ModifierBits::option | ModifierBits::control;
    // Steps through all 64 combinations of the six bits from 0x100 to 0x2000. Bits outside the
    // named 0x1B00 vanish on export: 0x2500 is written as command alone and read back as 0x100.
    for (quint32 mask = 0; mask <= 0x3F00; mask += 0x100) {
        const QStringList written = Codec::exportModifiers({0, mask});
        EXPECT_EQ(Codec::carbonModifiers(written), mask & named) << mask;
    }
}

TEST(ZelkConfigurationShortcutCodec, ReadsModifierLists) {
    // One unknown name refuses the whole list, and names are not trimmed, unlike keys. Aliases of
    // one modifier merge, so cmd with command is 0x100, and an empty list is a valid mask of 0.
    const std::pair<QStringList, std::optional<quint32>> cases[] = {
        {{}, 0},
        {{u("Command"), u("SHIFT")}, 0x300},
        {{u("cmd"), u("command")}, 0x100},
        {{u("alt"), u("ctrl")}, 0x1800},
        {{u("command"), u("fn")}, {}},
        {{u(" shift")}, {}},
        {{u("shift"), u("super")}, {}},
    };
    for (const auto& [names, mask] : cases)
        EXPECT_EQ(Codec::carbonModifiers(names), mask) << names.join(u(",")).toStdString();
}

TEST(ZelkConfigurationShortcutCodec, BuildsShortcuts) {
    // The last argument says whether a modifier is required. An overlay shortcut does without one,
    // so a plain A is accepted there as {0, 0}, which is a binding and not an empty value.
    EXPECT_EQ(Codec::shortcut(u("A"), {}, true), std::nullopt);
    EXPECT_EQ(Codec::shortcut(u("A"), {}, false), (Keys{0, 0}));
    EXPECT_EQ(Codec::overlayShortcut(u("A"), {}), (Keys{0, 0}));
    EXPECT_EQ(Codec::shortcut(u("a"), {u("command"), u("shift")}, true), (Keys{0, 0x300}));
    EXPECT_EQ(Codec::shortcut(u("Home"), {u("command")}, true), std::nullopt);
    EXPECT_EQ(Codec::shortcut(u("A"), {u("hyper")}, false), std::nullopt);
    EXPECT_EQ(Codec::overlayShortcut(u("?"), {}), std::nullopt);
}

TEST(ZelkConfigurationShortcutCodec, ExportsShortcuts) {
    const QStringList all = {u("command"), u("shift"), u("option"), u("control")};
    // The key name does not depend on the modifiers, which are exported by themselves.
    EXPECT_EQ(Codec::exportKey({0, 0x1B00}), u("A"));
    EXPECT_EQ(Codec::exportModifiers({0, 0x1B00}), all);
    EXPECT_EQ(Codec::exportModifiers({0, 0x3B00}), all) << "the function bit has no name";
    EXPECT_EQ(Codec::exportModifiers({0, 0}), QStringList());

    EXPECT_EQ(Codec::exportKey({36, 0x100}), u("\u21A9"));
    EXPECT_EQ(Codec::exportModifiers({36, 0x100}), QStringList{u("command")});
    EXPECT_EQ(Codec::shortcut(Codec::exportKey({36, 0x100}), Codec::exportModifiers({36, 0x100}), true),
              (Keys{36, 0x100}));

    EXPECT_EQ(Codec::exportKey({87, 0}), u("5"));
    EXPECT_EQ(Codec::keyCode(Codec::exportKey({87, 0})), 23u) << "keypad 5 reads back as the main-row 5";
    // Codes 1000 and 56 have no name to write, so export falls back to the question mark, which
    // reading refuses.
    const std::pair<quint32, const char*> names[] = {
        {49, "Space"},   {48, "\u21E5"},  {51, "\u232B"}, {53, "\u238B"},  {123, "\u2190"}, {124, "\u2192"},
        {125, "\u2193"}, {126, "\u2191"}, {24, "="},      {42, "\\"},      {50, "`"},       {67, "*"},
        {76, "\u21A9"},  {92, "9"},       {63, "fn"},     {115, "\u2196"}, {121, "\u21DF"}, {122, "F1"},
        {90, "F20"},     {29, "0"},       {110, "Menu"},  {1000, "?"},     {56, "?"},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(Codec::exportKey({code, 0}), u(name)) << code;
}

} // namespace
