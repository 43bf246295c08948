/*
 * Checks the shortcut tables of the config file against store doubles, in both directions. An
 * import is looked at through the stores it changes, an export through its text and through a
 * second import into a fresh domain. The central point is that a binding and its switch are
 * separate states, and that the tables differ in what an empty key does to the switch. A file with
 * an issue changes nothing; a valid one is applied inside a single batch.
 */
#include "ConfigurationTestDomain.h"
#include "Services/Capture/CaptureOverlayShortcut.h"

#include <functional>
#include <gtest/gtest.h>

// Named: the unity build shares one file with the other configuration tests.
namespace shortcuts_test {

// The same bit values the codec reads and writes, so expected masks can be spelled as sums: cmd |
// shift is 0x300.
constexpr quint32 cmd = 0x100, shift = 0x200, option = 0x800, control = 0x1000;

// One fixture gathers faults from many tables, which shows that reading goes on after the first
// issue and collects them all.
TEST(ZelkConfigurationShortcuts, IssueFixtureReportsEveryTableAndAppliesNothing) {
    ConfigurationTestDomain d;
    expectFixtureRefusedWhole(
        d, "shortcuts-issues.toml",
        (QStringList{"shortcuts.global.fullscreen.modifiers requires key",
                     "shortcuts.global.area has an invalid shortcut",
                     "shortcuts.global.repeat_area.key must be a string",
                     "shortcuts.global.recording has an invalid shortcut",
                     "shortcuts.overlay.area_application_capture has an invalid shortcut",
                     "shortcuts.overlay.recording_application_capture has an invalid shortcut",
                     "shortcuts.quick_access.edit_latest_capture has an invalid shortcut",
                     "shortcuts.quick_access.card_actions.copy has an invalid shortcut",
                     "shortcuts.annotate_tools.disabled contains unknown tool Rectangle",
                     "shortcuts.annotate_tools.pencil must be a single letter, number, or special character",
                     "shortcuts.annotate_actions.disabled contains unknown action copy_and_close",
                     "shortcuts.annotate_actions.toggle_pin has an invalid shortcut",
                     "shortcuts.annotate_actions.cloud_upload.modifiers requires key"}));
    EXPECT_TRUE(d.stores.shortcuts.globalEnabled);
    // No batch was even opened: the issues are known before the stores are touched.
    EXPECT_EQ(d.stores.shortcuts.batches, 0);
}

// The check receives the domain after the import, so it sees the starting state plus whatever the
// text changed.
struct Case {
    const char* name;
    const char* toml;
    std::function<void(ConfigurationTestDomain&)> check;
};

using GK = GlobalShortcutKind;

// What a file can and cannot say, one table at a time, over the store doubles.
TEST(ZelkConfigurationShortcuts, WhatAFileCanSay) {
    // A case states only what its table mentions; everything else it checks is the starting state
    // of a fresh domain.
    const Case cases[] = {
        {"an empty global key clears and keeps the switch the file gives",
         "[shortcuts.global.area]\nenabled = true\nkey = \"\"\nmodifiers = [\"command\"]\n"
         "[shortcuts.global.recording]\nenabled = false\nkey = \"\"\nmodifiers = []\n",
         [](ConfigurationTestDomain& d) {
             // The modifiers given next to the empty key are accepted without an issue and have no
             // effect. The explicit switch stays true although nothing is bound.
             EXPECT_FALSE(d.stores.shortcuts.globalShortcut(GK::area));
             EXPECT_TRUE(d.stores.shortcuts.isGlobalShortcutEnabled(GK::area));
             EXPECT_FALSE(d.stores.shortcuts.globalShortcut(GK::recording));
             EXPECT_FALSE(d.stores.shortcuts.isGlobalShortcutEnabled(GK::recording));
         }},
        {"an empty global key without a switch clears and switches off",
         "[shortcuts.global.area]\nkey = \"\"\n",
         [](ConfigurationTestDomain& d) {
             // Leaving out enabled matters here: with an empty key the missing switch is taken as
             // off, while the case above kept it on by saying so.
             EXPECT_FALSE(d.stores.shortcuts.globalShortcut(GK::area));
             EXPECT_FALSE(d.stores.shortcuts.isGlobalShortcutEnabled(GK::area));
         }},
        {"enabled alone switches off and keeps the binding",
         "[shortcuts.global.recording]\nenabled = false\n",
         [](ConfigurationTestDomain& d) {
             // R with shift and option is the binding recording starts with. The file names no
             // key, so it has to survive.
             EXPECT_EQ(d.stores.shortcuts.globalShortcut(GK::recording),
                       (ShortcutConfig{15, shift | option}));
             EXPECT_FALSE(d.stores.shortcuts.isGlobalShortcutEnabled(GK::recording));
         }},
        {"a trimmed key with an alias binds and switches on",
         "[shortcuts.global.fullscreen]\nenabled = true\nkey = \" 9 \"\nmodifiers = [\"cmd\", \"Shift\"]\n",
         [](ConfigurationTestDomain& d) {
             // The spaces around 9 are dropped, giving code 25, and cmd with Shift gives 0x100 |
             // 0x200 = 0x300.
             EXPECT_EQ(d.stores.shortcuts.globalShortcut(GK::fullscreen), (ShortcutConfig{25, cmd | shift}));
             EXPECT_TRUE(d.stores.shortcuts.isGlobalShortcutEnabled(GK::fullscreen));
         }},
        {"the master switch", "[shortcuts]\nenabled = false\n",
         [](ConfigurationTestDomain& d) { EXPECT_FALSE(d.stores.shortcuts.globalEnabled); }},
        {"an overlay key without modifiers, and one switched off",
         "[shortcuts.overlay.area_application_capture]\nkey = \"w\"\n"
         "[shortcuts.overlay.recording_application_capture]\nenabled = false\nkey = \"A\"\n",
         [](ConfigurationTestDomain& d) {
             // W is code 13, and a mask of 0 is allowed for overlay keys because they need no
             // modifier.
             EXPECT_EQ(CaptureOverlayShortcutSettings::applicationCaptureShortcut(d.defaults),
                       (CaptureOverlayShortcut{13, 0}));
             // Switched off reads back as no shortcut at all, even though the file gives the key
             // A.
             EXPECT_FALSE(CaptureOverlayShortcutSettings::recordingApplicationCaptureShortcut(d.defaults));
         }},
        {"the open-editor hotkey on with its keys",
         "[shortcuts.quick_access.edit_latest_capture]\nenabled = true\nkey = \"return\"\n"
         "modifiers = [\"control\"]\n",
         [](ConfigurationTestDomain& d) {
             EXPECT_TRUE(d.stores.shortcuts.openEditorEnabled);
             EXPECT_EQ(d.stores.shortcuts.openEditor, (ShortcutConfig{36, control}));
         }},
        {"keys alone leave the open-editor switch as it is",
         "[shortcuts.quick_access.edit_latest_capture]\nkey = \"E\"\nmodifiers = [\"command\"]\n",
         [](ConfigurationTestDomain& d) {
             // The switch starts off, and giving keys does not turn it on.
             EXPECT_FALSE(d.stores.shortcuts.openEditorEnabled);
             EXPECT_EQ(d.stores.shortcuts.openEditor, (ShortcutConfig{14, cmd}));
         }},
        {"the open-editor hotkey switched off keeps its keys",
         "[shortcuts.quick_access.edit_latest_capture]\nenabled = false\nkey = \"E\"\nmodifiers = "
         "[\"command\"]\n",
         [](ConfigurationTestDomain& d) {
             EXPECT_FALSE(d.stores.shortcuts.openEditorEnabled);
             EXPECT_EQ(d.stores.shortcuts.openEditor, (ShortcutConfig{14, cmd}));
         }},
        {"an empty open-editor key clears it and switches it off",
         "[shortcuts.quick_access.edit_latest_capture]\nenabled = true\nkey = \"\"\n",
         [](ConfigurationTestDomain& d) {
             // The empty key wins over enabled = true, unlike in the global tables, where an
             // explicit switch is kept.
             EXPECT_FALSE(d.stores.shortcuts.openEditorEnabled);
             EXPECT_FALSE(d.stores.shortcuts.openEditor);
         }},
        {"card actions: option alone is enough, off and cleared are independent",
         "[shortcuts.quick_access.card_actions]\nenabled = false\n"
         "[shortcuts.quick_access.card_actions.copy]\nkey = \"C\"\nmodifiers = [\"option\"]\n"
         "[shortcuts.quick_access.card_actions.delete]\nenabled = false\n"
         "[shortcuts.quick_access.card_actions.edit]\nkey = \"\"\n"
         "[shortcuts.quick_access.card_actions.dismiss]\nmodifiers = [\"command\"]\n",
         [](ConfigurationTestDomain& d) {
             const FakeShortcutStores& s = d.stores.shortcuts;
             EXPECT_FALSE(s.cardEnabled);
             // Option by itself satisfies the need for a modifier: C is code 8 and the mask is
             // 0x800.
             EXPECT_EQ(s.cardActionShortcut("copy"), (ShortcutConfig{8, option}));
             EXPECT_FALSE(s.isCardActionShortcutEnabled("delete"));
             // Switching a card action off leaves its binding in place, so it can be switched on
             // again without giving the keys.
             EXPECT_EQ(s.cardActionShortcut("delete"), (ShortcutConfig{51, cmd}));
             EXPECT_FALSE(s.cardActionShortcut("edit"));
             // Clearing a card action leaves its own switch on, whereas an empty key in a global
             // table without a switch turns it off.
             EXPECT_TRUE(s.isCardActionShortcutEnabled("edit"));
             // Modifiers without a key pass here without an issue, while the fixture test expects
             // "modifiers requires key" for a global table and for an editor action.
             EXPECT_EQ(s.cardActionShortcut("dismiss"), (ShortcutConfig{13, cmd}));
         }},
        {"tool keys: lower-cased, accented, symbols, cleared without touching the switch",
         "[shortcuts.annotate_tools]\ndisabled = [\"mockup\", \"blur\"]\npencil = \" P \"\noval = "
         "\"\u00E9\"\n"
         "text = \"\\\"\"\ncrop = \"\"\n",
         [](ConfigurationTestDomain& d) {
             const FakeShortcutStores& s = d.stores.shortcuts;
             // Tool keys are single characters and not key codes, so they are trimmed and
             // lower-cased: " P " becomes p.
             EXPECT_EQ(s.annotateToolShortcut("pencil"), QChar('p'));
             EXPECT_EQ(s.annotateToolShortcut("oval"), QChar(0xE9));
             EXPECT_EQ(s.annotateToolShortcut("text"), QChar('"'));
             EXPECT_FALSE(s.annotateToolShortcut("crop"));
             // The list also names mockup, which is accepted without an issue but does not appear
             // among the tools switched off. Crop, cleared by an empty key, is not there either.
             EXPECT_EQ(s.toolsOff, (QSet<QString>{"blur"}));
         }},
        {"a cleared tool keeps its switch even when the list names it",
         "[shortcuts.annotate_tools]\ndisabled = [\"crop\"]\ncrop = \"\"\n",
         [](ConfigurationTestDomain& d) {
             // For a cleared tool the empty key takes precedence over the list, so crop stays
             // switched on.
             EXPECT_TRUE(d.stores.shortcuts.isAnnotateToolShortcutEnabled("crop"));
         }},
        {"an editor action's table wins over the list",
         "[shortcuts.annotate_actions]\ndisabled = [\"copyAndClose\", \"togglePin\"]\n"
         "[shortcuts.annotate_actions.copy_and_close]\nenabled = true\n"
         "[shortcuts.annotate_actions.cloud_upload]\nkey = \"\"\n"
         "[shortcuts.annotate_actions.auto_redact_sensitive_data]\nkey = \"R\"\nmodifiers = [\"command\", "
         "\"option\"]\n",
         [](ConfigurationTestDomain& d) {
             const FakeShortcutStores& s = d.stores.shortcuts;
             // The list would switch this action off, but its own table says enabled = true, and
             // the more specific table decides. togglePin has no table, so the list applies to it.
             EXPECT_TRUE(s.isAnnotateActionShortcutEnabled("copyAndClose"));
             EXPECT_FALSE(s.isAnnotateActionShortcutEnabled("togglePin"));
             EXPECT_FALSE(s.annotateActionShortcut("cloudUpload"));
             // Cleared but still on: the disabled list is present and does not name this action.
             // The next case has no list and no switch, and there an empty key means off.
             EXPECT_TRUE(s.isAnnotateActionShortcutEnabled("cloudUpload"));
             // R is code 15, and command with option is 0x100 | 0x800 = 0x900.
             EXPECT_EQ(s.annotateActionShortcut("autoRedactSensitiveData"),
                       (ShortcutConfig{15, cmd | option}));
             EXPECT_TRUE(s.isAnnotateActionShortcutEnabled("autoRedactSensitiveData"));
         }},
        {"an editor action with an empty key and no switch anywhere is off",
         "[shortcuts.annotate_actions.toggle_sidebar]\nkey = \"\"\n",
         [](ConfigurationTestDomain& d) {
             EXPECT_FALSE(d.stores.shortcuts.annotateActionShortcut("toggleSidebar"));
             EXPECT_FALSE(d.stores.shortcuts.isAnnotateActionShortcutEnabled("toggleSidebar"));
         }},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure below, which would otherwise point at a line shared
        // by all cases.
        SCOPED_TRACE(c.name);
        // A fresh domain for each case keeps one table's changes from showing up in the next.
        ConfigurationTestDomain d;
        const auto result = d.import(QString::fromUtf8(c.toml));
        // The checks assume an applied file, so an unexpected issue ends the test here and prints
        // its messages.
        ASSERT_TRUE(result.issues.isEmpty()) << issueMessages(result).join(" | ").toStdString();
        c.check(d);
        // The changes ran inside one batch of hot-key changes, which ended.
        EXPECT_EQ(d.stores.shortcuts.batches, 1);
        EXPECT_EQ(d.stores.shortcuts.openBatches, 0);
    }
}

TEST(ZelkConfigurationShortcuts, ExportWritesEveryTableAndReadsBackTheSame) {
    // The states set below are ones an export could easily lose: cleared but on, bound but off, a
    // quote character that needs escaping, and a key and mask that cannot be written exactly.
    ConfigurationTestDomain d;
    FakeShortcutStores& s = d.stores.shortcuts;
    s.setGlobalShortcut(GK::area, std::nullopt);              // cleared, still on: stays so
    s.setGlobalShortcutEnabled(false, GK::recording);         // bound and off: survives
    s.setGlobalShortcut(GK::ocr, ShortcutConfig{87, 0x3B00}); // keypad 5, every bit with Fn
    s.setGlobalShortcutEnabled(true, GK::ocr);
    s.setAnnotateToolShortcut("text", QChar('"'));
    s.setAnnotateToolShortcutEnabled("pencil", false);
    s.setAnnotateToolShortcutEnabled("arrow", false);
    s.setAnnotateActionShortcutEnabled("togglePin", false);
    s.setCardActionShortcut("pinToScreen", std::nullopt);
    CaptureOverlayShortcutSettings::setApplicationCaptureShortcut(d.defaults, std::nullopt);
    const QString text = d.exported();
    // Looks for fragments and not the whole document, so unrelated tables may change. The disabled
    // list comes out as arrow, pencil although pencil was switched off first, so it does not
    // follow the order of the calls.
    for (const char* part : {
             "[shortcuts.global.area]\nenabled = true\nkey = \"\"\nmodifiers = []\n",
             "[shortcuts.global.recording]\nenabled = false\nkey = \"R\"\nmodifiers = [\"shift\", "
             "\"option\"]\n",
             "[shortcuts.global.ocr]\nenabled = true\nkey = \"5\"\n"
             "modifiers = [\"command\", \"shift\", \"option\", \"control\"]\n",
             "[shortcuts.overlay.area_application_capture]\nenabled = false\nkey = \"\"\nmodifiers = []\n",
             "[shortcuts.annotate_tools]\ndisabled = [\"arrow\", \"pencil\"]\ncrop = \"c\"\n",
             "text = \"\\\"\"\n",
             "[shortcuts.annotate_actions]\ndisabled = [\"togglePin\"]\n",
             "[shortcuts.quick_access.card_actions.pin_to_screen]\nenabled = true\nkey = \"\"\nmodifiers = "
             "[]\n",
         })
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;

    // Importing into a new domain shows that the states come from the text, since nothing is
    // carried over from the first one.
    ConfigurationTestDomain back;
    const auto result = back.import(text);
    ASSERT_TRUE(result.issues.isEmpty()) << issueMessages(result).join(" | ").toStdString();
    const FakeShortcutStores& b = back.stores.shortcuts;
    EXPECT_FALSE(b.globalShortcut(GK::area));
    EXPECT_TRUE(b.isGlobalShortcutEnabled(GK::area));
    EXPECT_EQ(b.globalShortcut(GK::recording), (ShortcutConfig{15, shift | option}));
    EXPECT_FALSE(b.isGlobalShortcutEnabled(GK::recording));
    // Code 87 is written as 5 and read as 23, and 0x3B00 loses the unnamed bit 0x2000, leaving
    // 0x1B00.
    EXPECT_EQ(b.globalShortcut(GK::ocr), (ShortcutConfig{23, 0x1B00})); // main-row 5, no Fn
    EXPECT_EQ(b.annotateToolShortcut("text"), QChar('"'));
    EXPECT_EQ(b.toolsOff, (QSet<QString>{"arrow", "pencil"}));
    EXPECT_EQ(b.editorOff, (QSet<QString>{"togglePin"}));
    EXPECT_FALSE(b.cardActionShortcut("pinToScreen"));
    EXPECT_FALSE(CaptureOverlayShortcutSettings::applicationCaptureShortcut(back.defaults));
    // Every state is now one the file can say: the text is a fixed point.
    ConfigurationTestDomain again;
    ASSERT_TRUE(again.import(back.exported()).issues.isEmpty());
    EXPECT_EQ(again.exported().toStdString(), back.exported().toStdString());
}

TEST(ZelkConfigurationShortcuts, DefaultDocumentBindsOnlyAreaAndRecording) {
    ConfigurationTestDomain d;
    const QString text = ZelkConfigurationDefaultDocument::toml(d.stores);
    // Counts an empty key directly followed by an empty modifier list, so a new action without a
    // default binding changes this number.
    EXPECT_EQ(text.count(QStringLiteral("key = \"\"\nmodifiers = []\n")), 17 + 1);
    // The hotkey is off but still carries its keys, so switching it on in the file needs no more
    // than changing enabled.
    EXPECT_TRUE(text.contains(QStringLiteral("[shortcuts.quick_access.edit_latest_capture]\nenabled = false\n"
                                             "key = \"\u21A9\"\nmodifiers = [\"command\"]\n")));
    // Also fixes the order of the document: this table has to come last, with nothing after its
    // modifiers line.
    EXPECT_TRUE(text.endsWith(QStringLiteral("[shortcuts.annotate_actions.auto_redact_sensitive_data]\n"
                                             "enabled = true\nkey = \"\"\nmodifiers = []\n")));
}

} // namespace shortcuts_test
