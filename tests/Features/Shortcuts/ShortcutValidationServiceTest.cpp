/*
 * Puts candidate shortcuts to the validation service and compares its decisions: allowed, allowed
 * with a warning, or rejected with an error. The service weighs a candidate against the global
 * shortcuts, the editor, card, tool and overlay shortcuts of the fake owners, and the desktop's
 * own screenshot keys. Modifiers are stored in two domains: Super is command in a global shortcut
 * but control in an editor or card one, so the same keys have different bits. Tests therefore fill
 * in the owners and the desktop's reading first and then ask.
 */
#include "Features/Shortcuts/ShortcutValidationService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Services/Shortcuts/SystemScreenshotShortcutManager.h"
#include "support/FakeKeyboard.h"
#include "support/FakeShortcutOwners.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace ModifierBits;
using namespace ShortcutOwner;
using K = GlobalShortcutKind;
using Decision = ShortcutValidationDecision;

namespace {

ShortcutValidationIssue err(const QString& m) {
    return {ShortcutValidationSeverity::error, m};
}
ShortcutValidationIssue warn(const QString& m) {
    return {ShortcutValidationSeverity::warning, m};
}

class ValidationTest : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath("defaults.json")};
    FakeGlobalHotkeys hotkeys;
    FakeKeyboardLayout noLayout;
    ScopedKeyboardLayout layoutScope{&noLayout};
    std::unique_ptr<KeyboardShortcutManager> globals = [this] {
        KeyboardShortcutManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.hotkeys = &hotkeys;
        return std::make_unique<KeyboardShortcutManager>(std::move(deps));
    }();
    FakeDesktopShortcutSettings desktop;
    // Needs the global manager built above it, and is itself handed to the service below, so these
    // members must keep their order.
    SystemScreenshotShortcutManager system{{&desktop, &hotkeys, &defaults, globals.get()}};
    FakeShortcutOwners owners;
    ShortcutValidationService service{*globals, owners, &system};

    // Fills in a desktop reading with three actions, the first of which has two key bindings.
    // Without this call the reading is whatever the fake starts with, so tests that expect these
    // desktop warnings call it first.
    void gnomeDefaults() {
        desktop.reading = DesktopShortcutReading{
            "GSettings",
            {{"gnome-shell:show-screenshot-ui", "Show the screenshot UI", {{108, 0}, {1, command | shift}}},
             {"gnome-shell:screenshot", "Take a screenshot", {{108, shift}}},
             {"gnome-shell:show-screen-recording-ui",
              "Show the screen recording UI",
              {{15, control | option | shift}}}}};
    }
};

} // namespace

TEST_F(ValidationTest, GlobalShortcutRules) {
    gnomeDefaults();
    // Fullscreen and OCR get the same keys, to see which owner is named. Moving OCR also frees its
    // default keys for the cleared-kind case below.
    globals->setShortcut(K::fullscreen, ShortcutConfig{3, command | shift});
    globals->setShortcut(K::ocr, ShortcutConfig{3, command | shift}); // same keys, later kind
    globals->setShortcut(K::history, ShortcutConfig{4, command | option});
    globals->setShortcutEnabled(false, K::history);
    // Stored in the editor's domain, where control is Super. The global shortcut with the same
    // keys is {8, command | shift}, and that is the candidate the table expects to clash.
    owners.editorActions[EditorAction::copyAndClose] = ShortcutConfig{8, control | shift}; // Super+Shift+C
    owners.editorActions[EditorAction::togglePin] = ShortcutConfig{35, command};           // Ctrl+P
    // Ctrl+P stays assigned but switched off, so the global candidate {35, control} is free.
    owners.disabledEditorActions.insert(EditorAction::togglePin);

    struct Case {
        const char* name;
        std::optional<ShortcutConfig> candidate;
        K kind;
        Decision expected;
    };
    // The rows fall into two groups. Up to the switched-off editor action they cover clashes
    // inside the application, which reject unless the keys are the kind's own, or their owner is
    // switched off or has moved to other keys. The rest cover the desktop's keys, which just warn,
    // and then just for actions relevant to the kind: {108, shift} is the desktop's plain
    // screenshot, so it draws no warning for recording, while {15, control | option | shift} does.
    const std::vector<Case> cases{
        {"clearing", std::nullopt, K::area, Decision::allowed()},
        {"its own keys", ShortcutConfig::defaultArea, K::area, Decision::allowed()},
        {"another kind, the earlier one named", ShortcutConfig{3, command | shift}, K::videoEditor,
         Decision::rejected(err("Already used by Capture Fullscreen."))},
        {"a switched-off kind", ShortcutConfig{4, command | option}, K::videoEditor, Decision::allowed()},
        {"a cleared kind", ShortcutConfig::defaultOCR, K::videoEditor, Decision::allowed()},
        {"an editor action, in its own domain", ShortcutConfig{8, command | shift}, K::videoEditor,
         Decision::rejected(err("Already used by Copy & Close in Annotate Editor."))},
        {"the same stored bits in the other domain are other keys", ShortcutConfig{8, control | shift},
         K::videoEditor, Decision::allowed()},
        {"a switched-off editor action", ShortcutConfig{35, control}, K::videoEditor, Decision::allowed()},
        {"the desktop's area screenshot", ShortcutConfig{1, command | shift}, K::area,
         Decision::allowed(warn("Matches Show the screenshot UI. The desktop may win."))},
        {"the desktop's key, first relevant action named", ShortcutConfig{108, 0}, K::area,
         Decision::allowed(warn("Matches Show the screenshot UI. The desktop may win."))},
        {"recording against the recording UI", ShortcutConfig{15, control | option | shift}, K::recording,
         Decision::allowed(warn("Matches Show the screen recording UI. The desktop may win."))},
        {"recording is not compared with full-screen keys", ShortcutConfig{108, shift}, K::recording,
         Decision::allowed()},
        {"a kind outside the four gets no desktop warning", ShortcutConfig{108, shift}, K::videoEditor,
         Decision::allowed()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(service.validateGlobalShortcut(c.candidate, c.kind), c.expected) << c.name;
}

TEST_F(ValidationTest, DesktopConflictsWhenNothingCanBeRead) {
    // An empty reading makes the service fall back on asking whether another client holds the
    // keys, which the next line arranges.
    desktop.reading.reset();
    hotkeys.heldElsewhere.push_back(ShortcutConfig{108, 0});
    // The X server only says that some client holds the keys, not that it is the desktop's shortcut.
    for (K kind : {K::fullscreen, K::area})
        EXPECT_EQ(
            service.validateGlobalShortcut(ShortcutConfig{108, 0}, kind),
            Decision::allowed(warn("Matches Shortcut Taken by Another Application. The desktop may win.")))
            << toRaw(kind).toStdString();
    EXPECT_TRUE(logger.contains("All methods failed to read the desktop's screenshot shortcuts"));
    logger.clear();
    EXPECT_EQ(service.validateGlobalShortcut(ShortcutConfig{108, 0}, K::annotate), Decision::allowed());
    // Two kinds in the loop gave two reads, so a failed reading is not kept from one validation to
    // the next.
    EXPECT_EQ(desktop.reads, 2); // a kind outside the four reads nothing
}

TEST_F(ValidationTest, SystemManagerConflictStateAndSettings) {
    gnomeDefaults();
    EXPECT_FALSE(system.hasConflictingSystemShortcuts());
    globals->setShortcut(K::fullscreen, ShortcutConfig{108, shift});
    EXPECT_TRUE(system.hasConflictingSystemShortcuts());
    EXPECT_TRUE(logger.contains(
        "Desktop screenshot shortcut gnome-shell:screenshot matches Zelk Rovozizoro fullscreen shortcut"));
    globals->setShortcutEnabled(false, K::fullscreen);
    EXPECT_FALSE(system.hasConflictingSystemShortcuts());
    // Asked about given keys, the manager answers even though the kind is switched off; the
    // overall check above skips switched-off kinds.
    EXPECT_EQ(system.conflictDescriptions(K::fullscreen, ShortcutConfig{108, shift}),
              QStringList{"Take a screenshot"});
    globals->disable(); // the master switch is not consulted
    globals->setShortcutEnabled(true, K::fullscreen);
    EXPECT_TRUE(system.hasConflictingSystemShortcuts());

    system.openSystemScreenshotSettings();
    EXPECT_EQ(defaults.object(SystemScreenshotShortcutManager::promptSeenKey), QVariant(true));
    EXPECT_EQ(desktop.opens, 1);
}

TEST_F(ValidationTest, OverlayShortcutRules) {
    gnomeDefaults();
    owners.editorActions[EditorAction::cloudUpload] = ShortcutConfig{32, control | option}; // Super+Alt+U
    // Overlay shortcuts use the global domain, so this is Ctrl+Alt+A, while the Super+Alt+U above
    // has to be offered as {32, command | option} to clash.
    owners.overlay[OverlayKey::applicationRecording] = OverlayShortcut{0, control | option};
    const OverlayKey capture = OverlayKey::applicationCapture;
    EXPECT_EQ(service.validateCaptureOverlayShortcut(std::nullopt, capture), Decision::allowed());
    // No modifiers means no shortcut here, so it is allowed like an empty candidate.
    EXPECT_EQ(service.validateCaptureOverlayShortcut(OverlayShortcut{0, 0}, capture), Decision::allowed());
    // These are the default keys of the area hot key, which the manager holds without setup in
    // this test.
    EXPECT_EQ(service.validateCaptureOverlayShortcut(OverlayShortcut{0, command | shift}, capture),
              Decision::rejected(err("Already used by Rovozizoro.")));
    EXPECT_EQ(service.validateCaptureOverlayShortcut(OverlayShortcut{32, command | option}, capture),
              Decision::rejected(err("Already used by Cloud Upload in Annotate Editor.")));
    EXPECT_EQ(service.validateCaptureOverlayShortcut(OverlayShortcut{0, control | option}, capture),
              Decision::rejected(err("Already used by Application Recording.")));
    EXPECT_EQ(service.validateCaptureOverlayShortcut(OverlayShortcut{1, command | shift}, capture),
              Decision::allowed(warn("Matches Show the screenshot UI. The desktop may win.")));
    // The same keys draw no warning for application recording: the screenshot UI is compared with
    // the capture overlay.
    EXPECT_EQ(service.validateCaptureOverlayShortcut(OverlayShortcut{1, command | shift},
                                                     OverlayKey::applicationRecording),
              Decision::allowed());
    // Without modifiers the recording overlay gives its keys up, and the candidate rejected above
    // becomes free.
    owners.overlay[OverlayKey::applicationRecording] = OverlayShortcut{0, 0};
    EXPECT_EQ(service.validateCaptureOverlayShortcut(OverlayShortcut{0, control | option}, capture),
              Decision::allowed());
}

TEST_F(ValidationTest, EditorCardAndToolRules) {
    owners.editorActions[EditorAction::copyAndClose] = ShortcutConfig{8, command};
    EXPECT_EQ(service.validateAnnotateActionShortcut(ShortcutConfig{8, command}, EditorAction::togglePin),
              Decision::rejected(err("Already used by Copy & Close.")));
    EXPECT_EQ(service.validateAnnotateActionShortcut(ShortcutConfig{8, command}, EditorAction::copyAndClose),
              Decision::allowed());
    // The area hot key Super+Shift+A is control+shift+A in our windows.
    EXPECT_EQ(
        service.validateAnnotateActionShortcut(ShortcutConfig{0, control | shift}, EditorAction::togglePin),
        Decision::rejected(err("Already used by Rovozizoro.")));
    // In the editor these bits mean Ctrl+Shift+A, which is not the area hot key.
    EXPECT_EQ(
        service.validateAnnotateActionShortcut(ShortcutConfig{0, command | shift}, EditorAction::togglePin),
        Decision::allowed());

    owners.cards[CardAction::copy] = ShortcutConfig{8, command};
    owners.cards[CardAction::edit] = ShortcutConfig{14, command};
    // Edit keeps its keys but is switched off, so the pin action may take them below.
    owners.disabledCards.insert(CardAction::edit);
    const CardAction pin = CardAction::pinToScreen;
    // The function bit rejects the key even with command beside it.
    EXPECT_EQ(
        service.validateQuickAccessActionShortcut(ShortcutConfig{1, function | command}, pin),
        Decision::rejected(err("A function, arrow or navigation key alone cannot be a card shortcut.")));
    // Shift on its own does not count as a modifier for a card.
    EXPECT_EQ(
        service.validateQuickAccessActionShortcut(ShortcutConfig{1, shift}, pin),
        Decision::rejected(err("Add Ctrl, Alt, or Super. Card shortcuts capture the key while you hover.")));
    EXPECT_EQ(service.validateQuickAccessActionShortcut(ShortcutConfig{8, command}, pin),
              Decision::rejected(err("Already used by Copy.")));
    EXPECT_EQ(service.validateQuickAccessActionShortcut(ShortcutConfig{14, command}, pin),
              Decision::allowed());
    // The area hot key is rejected for an editor action above, but for a card it just warns.
    EXPECT_EQ(service.validateQuickAccessActionShortcut(ShortcutConfig{0, control | shift}, pin),
              Decision::allowed(warn("Overrides Rovozizoro while you hover a card.")));

    owners.toolKeys[Tool::rectangle] = "r";
    owners.toolKeys[Tool::oval] = "o";
    owners.disabledTools.insert(Tool::oval);
    EXPECT_EQ(service.validateAnnotateToolShortcut("r", Tool::arrow),
              Decision::rejected(err("Already used by Rectangle.")));
    // Tool keys are compared by case, so R is free although r is taken.
    EXPECT_EQ(service.validateAnnotateToolShortcut("R", Tool::arrow), Decision::allowed());
    EXPECT_EQ(service.validateAnnotateToolShortcut("r", Tool::rectangle), Decision::allowed());
    EXPECT_EQ(service.validateAnnotateToolShortcut("o", Tool::arrow), Decision::allowed());
}
