/*
 * Checks the stored form of a shortcut, a key code with modifier bits, and its conversions to and
 * from JSON, key events, display text and menu keys. The code names a place on the keyboard, so
 * the letter shown depends on the current layout, which the tests set through
 * ScopedKeyboardLayout. The modifier bits need a domain before they mean physical keys. The last
 * tests check the key table that these conversions share, and then the names under real US and
 * French layouts.
 */
#include "Platform/Keyboard/ShortcutConfig.h"
#include "Platform/Keyboard/KeyCodeTable.h"
#include "Platform/Keyboard/VirtualKey.h"
#include "Platform/Keyboard/X11/XkbKeyboardLayout.h"
#include "support/FakeKeyboard.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace ModifierBits;

namespace {
// The same bits mean different keys in each: command is Super system-wide and Ctrl in our own
// windows, while control is Ctrl system-wide and Super in our own windows.
const ModifierDomain sys = ModifierDomain::systemWide;
const ModifierDomain app = ModifierDomain::application;

// The type stays at its default, which fromEvent accepts as a press; a release has to be set by
// the caller.
KeyEvent keyDown(std::uint32_t keyCode, std::uint64_t flags) {
    KeyEvent e;
    e.keyCode = keyCode;
    e.modifierFlags = flags;
    return e;
}
} // namespace

TEST(ShortcutConfig, JsonRoundTripAndStrictDecoding) {
    // The text is compared byte for byte, so the order of the fields and the lack of spaces matter
    // when writing. 768 is 256 + 512, the command and shift bits together.
    EXPECT_EQ(ShortcutConfig::defaultArea.toJson(), QByteArray(R"({"keyCode":0,"modifiers":768})"));
    EXPECT_EQ(ShortcutConfig::fromJson(R"({"keyCode":0,"modifiers":768})"), ShortcutConfig::defaultArea);
    // Both fields take the full 32-bit range, up to 4294967295, and may come in either order when
    // read.
    EXPECT_EQ(ShortcutConfig::fromJson(R"({"modifiers":4294967295,"keyCode":4294967295})"),
              (ShortcutConfig{4294967295u, 4294967295u}));
    // Nothing is repaired or filled in: a missing field, a negative number, a number in quotes, a
    // fraction, an array and empty text are all refused. 4294967296 is one past the largest 32-bit
    // value and must not wrap round to 0.
    for (const char* bad :
         {"null", R"({"keyCode":0})", R"({"keyCode":-1,"modifiers":0})", R"({"keyCode":"0","modifiers":0})",
          R"({"keyCode":4294967296,"modifiers":0})", R"({"keyCode":1.5,"modifiers":0})", "[0,768]", ""})
        EXPECT_FALSE(ShortcutConfig::fromJson(bad)) << bad;
}

TEST(ShortcutConfig, DisplayPartsNameTheKeysOfTheirDomain) {
    // A layout without keys makes the names come from the fixed table, whatever keyboard the
    // machine has. It is declared before the scope so that it outlives the scope pointing at it.
    FakeKeyboardLayout none;
    ScopedKeyboardLayout scope(&none);
    EXPECT_EQ(ShortcutConfig::defaultArea.displayParts(sys), (QStringList{"Super", "Shift", "A"}));
    EXPECT_EQ(ShortcutConfig::defaultArea.displayString(sys), "Super Shift A");
    EXPECT_EQ(ShortcutConfig::defaultArea.displayString(app), "Ctrl Shift A");
    EXPECT_EQ(ShortcutConfig::defaultRecording.displayString(sys), "Shift Alt R");
    EXPECT_EQ(ShortcutConfig::defaultRepeatArea.displayString(sys), "Super Shift Ctrl 4");
    // The order follows the stored bits and not the labels: command comes first and control last.
    // The same shortcut therefore starts with Super system-wide and with Ctrl here.
    EXPECT_EQ(ShortcutConfig::defaultRepeatArea.displayString(app), "Ctrl Shift Super 4");
    EXPECT_EQ(ShortcutConfig::defaultPauseResumeRecording.displayString(sys), "Super Shift Space");
    // The function bit adds no part of its own, so only the key is shown.
    EXPECT_EQ((ShortcutConfig{96, function}).displayString(sys), "F5");
    EXPECT_EQ((ShortcutConfig{108, shift}).displayString(sys), "Shift Print");
}

TEST(ShortcutConfig, FixedKeyNames) {
    // "?" answers any code without a fixed name, even one as far out as 500. Code 10 is among
    // them, although a real layout can name it, as the US one does with "<" further down.
    const std::vector<std::pair<std::uint32_t, QString>> cases{
        {0, "A"},        {10, "?"},    {18, "1"},      {23, "5"},      {24, "="},       {36, "\u21A9"},
        {49, "Space"},   {50, "`"},    {51, "\u232B"}, {53, "\u238B"}, {63, "fn"},      {76, "\u21A9"},
        {122, "F1"},     {109, "F10"}, {103, "F11"},   {90, "F20"},    {115, "\u2196"}, {117, "\u2326"},
        {126, "\u2191"}, {52, "?"},    {127, "?"},     {500, "?"},     {108, "Print"},  {114, "Insert"}};
    for (const auto& [code, name] : cases)
        EXPECT_EQ(ShortcutConfig::keyCodeToString(code), name) << code;
}

// Key caps read as Linux desktops write them, while the configuration file keeps its names.
TEST(ShortcutConfig, KeyCapsTakeTheLinuxNames) {
    const std::vector<std::pair<std::uint32_t, QString>> caps{
        {51, "Backspace"}, {53, "Esc"},   {36, "Enter"}, {76, "Enter"}, {48, "Tab"}, {115, "Home"},
        {119, "End"},      {116, "PgUp"}, {121, "PgDn"}, {117, "Del"},  {122, "F1"}, {123, "\u2190"}};
    for (const auto& [code, cap] : caps) {
        EXPECT_EQ(ShortcutConfig::keyCodeToDisplayString(code), cap) << code;
        EXPECT_NE(ShortcutConfig::keyCodeToString(code), "?") << code;
    }
    EXPECT_EQ((ShortcutConfig{51, command | shift}).displayString(ModifierDomain::application),
              "Ctrl Shift Backspace");
    // The display name of this key has changed to Backspace, but the fixed name stays the symbol.
    EXPECT_EQ(ShortcutConfig::keyCodeToString(51), "\u232B");
}

TEST(ShortcutConfig, RecordingFromKeyEvents) {
    EXPECT_EQ(ShortcutConfig::fromEvent(keyDown(0, EventFlags::command | EventFlags::shift)),
              ShortcutConfig::defaultArea);
    // A letter needs a modifier to be recorded, and Caps Lock does not count as one.
    EXPECT_FALSE(ShortcutConfig::fromEvent(keyDown(0, 0)));
    EXPECT_FALSE(ShortcutConfig::fromEvent(keyDown(0, EventFlags::capsLock)));
    KeyEvent up = keyDown(0, EventFlags::command);
    up.type = KeyEvent::Type::keyUp;
    EXPECT_FALSE(ShortcutConfig::fromEvent(up));

    // F5 alone carries the function flag: Fn never reaches X, the key records alone.
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    auto event = KeyEvent::fromQt(f5, sys);
    ASSERT_TRUE(event);
    EXPECT_EQ(ShortcutConfig::fromEvent(*event), (ShortcutConfig{96, function}));
    // With Super it is a plain Super+F5 (grabbed, not monitored).
    QKeyEvent superF5(QEvent::KeyPress, Qt::Key_F5, Qt::MetaModifier);
    EXPECT_EQ(ShortcutConfig::fromEvent(*KeyEvent::fromQt(superF5, sys)), (ShortcutConfig{96, command}));
    // Ctrl is command in our own windows, control for system-wide keys.
    QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    EXPECT_EQ(ShortcutConfig::fromEvent(*KeyEvent::fromQt(ctrlS, app)), (ShortcutConfig{1, command}));
    EXPECT_EQ(ShortcutConfig::fromEvent(*KeyEvent::fromQt(ctrlS, sys)), (ShortcutConfig{1, control}));
    // With Ctrl held, the event's text is the control character 0x13 and not a letter. The
    // character has to come from the key itself.
    EXPECT_EQ(KeyEvent::fromQt(ctrlS, app)->charactersIgnoringModifiers, "s");
    QKeyEvent shiftOnly(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    // The press of a modifier does become a key event, but recording must go on waiting for a real
    // key.
    EXPECT_FALSE(ShortcutConfig::fromEvent(*KeyEvent::fromQt(shiftOnly, sys)));
}

TEST(ShortcutConfig, MatchingIgnoresCapsLockButNotExtraModifiers) {
    const ShortcutConfig cmdA{0, command};
    EXPECT_TRUE(cmdA.matches(keyDown(0, EventFlags::command | EventFlags::capsLock)));
    EXPECT_FALSE(cmdA.matches(keyDown(0, EventFlags::command | EventFlags::shift)));
    EXPECT_FALSE(cmdA.matches(keyDown(1, EventFlags::command)));
    // The function bit takes part in matching: the binding stores it and the event carries it.
    EXPECT_TRUE((ShortcutConfig{96, function}).matches(keyDown(96, EventFlags::function)));
}

TEST(ShortcutConfig, MenuEquivalents) {
    FakeKeyboardLayout none;
    ScopedKeyboardLayout scope(&none);
    EXPECT_EQ(ShortcutConfig::defaultPauseResumeRecording.menuKeyEquivalent(), " ");
    // Keys without a printable character are given as characters from Unicode's private use area,
    // F5 as 0xF708 and the up arrow as 0xF700.
    EXPECT_EQ((ShortcutConfig{96, function}).menuKeyEquivalent(), QString(QChar(0xF708)));
    // The function bit is dropped here, as the key equivalent already says F5.
    EXPECT_EQ((ShortcutConfig{96, function}).menuModifierFlags(), 0u);
    EXPECT_EQ((ShortcutConfig{36, 0}).menuKeyEquivalent(), "\r");
    EXPECT_EQ((ShortcutConfig{126, 0}).menuKeyEquivalent(), QString(QChar(0xF700)));
    EXPECT_EQ((ShortcutConfig{0, command}).menuKeyEquivalent(), "a"); // fixed name, no layout
    // Without a name for the key there is no menu equivalent at all, and not the "?" that the
    // display text would use.
    EXPECT_FALSE((ShortcutConfig{10, command}).menuKeyEquivalent());
    // The result is in EventFlags, not in the stored ModifierBits, so each bit has to be
    // translated.
    EXPECT_EQ(ShortcutConfig::defaultRepeatArea.menuModifierFlags(),
              EventFlags::command | EventFlags::shift | EventFlags::control);
}

TEST(ShortcutConfig, SameKeysComparesPhysicalCombinationsInTheirDomains) {
    // Super+Shift+A (system-wide command) is not Ctrl+Shift+A (command in our windows)...
    EXPECT_FALSE(sameKeys(ShortcutConfig::defaultArea, sys, ShortcutConfig::defaultArea, app));
    // ...but system-wide control+shift+A is.
    EXPECT_TRUE(sameKeys(ShortcutConfig{0, control | shift}, sys, ShortcutConfig::defaultArea, app));
    EXPECT_TRUE(sameKeys(ShortcutConfig::defaultArea, sys, ShortcutConfig::defaultArea, sys));
    // Fn has no key of its own here.
    EXPECT_TRUE(sameKeys(ShortcutConfig{96, function | command}, sys, ShortcutConfig{96, command}, sys));
    // Equal modifiers are not enough: 96 and 97 are different keys.
    EXPECT_FALSE(sameKeys(ShortcutConfig{96, command}, sys, ShortcutConfig{97, command}, sys));
}

TEST(ShortcutConfig, TableRoundTrips) {
    for (std::uint32_t code = 0; code < 130; ++code) {
        const KeyCodeEntry* e = KeyCodeTable::entry(code);
        // Gaps in the table and entries with X keycode 0 have no X key to look up, so the way back
        // cannot be tested for them.
        if (!e || e->xKeycode == 0)
            continue;
        // Getting the same code back also means that no two entries may share an X keycode, or one
        // of them would return the other's code.
        EXPECT_EQ(KeyCodeTable::entryForXKeycode(e->xKeycode)->keyCode, code);
    }
    // The capital letter's keysym finds the key as well; A is code 0.
    EXPECT_EQ(KeyCodeTable::entryForKeysym('A')->keyCode, 0u);
    EXPECT_EQ(KeyCodeTable::entryForKeysym(0xff61)->keyCode, 108u); // Print
}

// Each named key is the key the table knows by that Qt key, so a mistyped code shows here.
TEST(ShortcutConfig, NamedKeysAreTheTablesKeys) {
    const std::pair<std::uint32_t, int> named[] = {
        {VirtualKey::a, Qt::Key_A},
        {VirtualKey::s, Qt::Key_S},
        {VirtualKey::z, Qt::Key_Z},
        {VirtualKey::c, Qt::Key_C},
        {VirtualKey::p, Qt::Key_P},
        {VirtualKey::returnKey, Qt::Key_Return},
        {VirtualKey::tab, Qt::Key_Tab},
        {VirtualKey::space, Qt::Key_Space},
        {VirtualKey::deleteKey, Qt::Key_Backspace},
        {VirtualKey::escape, Qt::Key_Escape},
        {VirtualKey::leftShift, Qt::Key_Shift},
        {VirtualKey::keypadEnter, Qt::Key_Enter},
        {VirtualKey::home, Qt::Key_Home},
        {VirtualKey::pageUp, Qt::Key_PageUp},
        {VirtualKey::forwardDelete, Qt::Key_Delete},
        {VirtualKey::end, Qt::Key_End},
        {VirtualKey::pageDown, Qt::Key_PageDown},
        {VirtualKey::leftArrow, Qt::Key_Left},
        {VirtualKey::rightArrow, Qt::Key_Right},
        {VirtualKey::downArrow, Qt::Key_Down},
        {VirtualKey::upArrow, Qt::Key_Up},
    };
    for (const auto& [code, qtKey] : named) {
        const KeyCodeEntry* e = KeyCodeTable::entry(code);
        ASSERT_NE(e, nullptr) << code;
        EXPECT_EQ(e->qtKey, qtKey) << code;
    }
    // Right Shift is checked apart because Qt reports both Shift keys as Key_Shift. Only the X
    // keycode can tell them apart.
    const KeyCodeEntry* rightShift = KeyCodeTable::entry(VirtualKey::rightShift);
    ASSERT_NE(rightShift, nullptr);
    EXPECT_TRUE(rightShift->isModifierKey);
    EXPECT_NE(rightShift->xKeycode, KeyCodeTable::entry(VirtualKey::leftShift)->xKeycode);
}

// One key under one layout. The display text is UTF-8, and an empty menu value would mean that no
// equivalent is expected.
struct LayoutCase {
    const char* layout;
    std::uint32_t keyCode;
    const char* display;
    std::optional<QString> menu;
};

TEST(ShortcutConfig, KeyNamesFollowTheLayout) {
    auto us = XkbKeyboardLayout::fromNames("us");
    auto fr = XkbKeyboardLayout::fromNames("fr");
    ASSERT_TRUE(us && fr);
    // The codes are positions: 0 is A on a US keyboard and Q on a French one, and 12 is the
    // reverse. Digits follow too, so 18 gives "&" in French, the character typed without Shift.
    // Keys such as F5 are the same everywhere.
    const std::vector<LayoutCase> cases{
        {"us", 0, "A", "a"},
        {"us", 12, "Q", "q"},
        {"us", 18, "1", "1"},
        {"us", 10, "<", "<"},
        {"us", 49, "Space", " "},
        {"us", 36, "Enter", "\r"},
        {"us", 123, "\u2190", QString(QChar(0xF702))},
        {"fr", 0, "Q", "q"},
        {"fr", 12, "A", "a"},
        {"fr", 13, "Z", "z"},
        {"fr", 46, ",", ","},
        {"fr", 18, "&", "&"},
        {"fr", 33, "^", "^"},
        {"fr", 96, "F5", QString(QChar(0xF708))},
    };
    for (const LayoutCase& c : cases) {
        // Each scope ends with its turn of the loop, so one layout is gone before the next is set.
        ScopedKeyboardLayout scope(QString(c.layout) == "us" ? us.get() : fr.get());
        EXPECT_EQ(ShortcutConfig::keyCodeToDisplayString(c.keyCode), QString::fromUtf8(c.display))
            << c.layout << " " << c.keyCode;
        // The menu takes the lower-case letter where the display text shows the capital.
        EXPECT_EQ((ShortcutConfig{c.keyCode, command}).menuKeyEquivalent(), c.menu)
            << c.layout << " " << c.keyCode;
    }
    ScopedKeyboardLayout scope(fr.get());
    // The stored shortcut is still key 0, and only its name follows the French layout.
    EXPECT_EQ(ShortcutConfig::defaultArea.displayString(sys), "Super Shift Q");
}
