/*
 * Builds what the shortcuts pane model needs: the stores over one temporary defaults file, the
 * managers and the validator, with fakes for hot keys, keyboard layout and desktop settings.
 * Members are constructed from those above them and destroyed in reverse, so their order must be
 * kept. The owners and the model receive pointers to the same stores, so a change made through one
 * is seen by the others. A model from makeModel() points into the fixture and must not outlive it.
 */
#pragma once

#include "Features/Preferences/Shortcuts/HistoryToggleModeShortcutStore.h"
#include "Features/Preferences/Shortcuts/ShortcutsPaneModel.h"
#include "Features/Preferences/Shortcuts/StoreShortcutOwners.h"
#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "Features/Shortcuts/ShortcutValidationService.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "Services/Shortcuts/SystemScreenshotShortcutManager.h"
#include "Shared/Components/ShortcutRecordingSuppression.h"
#include "support/FakeKeyboard.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <memory>

// Counts the recorder suspensions the way the hot-key manager does.
struct CountingSuppression : ShortcutRecordingSuppression {
    int count = 0;
    void beginTemporaryShortcutSuppression() override { ++count; }
    // An end without a begin is ignored, so the count never goes below zero: begin, end, end
    // leaves 0, and the next begin gives 1.
    void endTemporaryShortcutSuppression() override {
        if (count > 0)
            --count;
    }
};

// Every store the pane edits, over one temporary defaults file, with fake platform keys.
class ShortcutsPaneFixture : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath("defaults.json")};
    FakeGlobalHotkeys hotkeys;
    FakeKeyboardLayout noLayout;
    ScopedKeyboardLayout layoutScope{&noLayout};
    // Both callbacks read the defaults at each call rather than keeping a copy, so an overlay key
    // stored in the middle of a test counts from then on.
    std::unique_ptr<KeyboardShortcutManager> globals = [this] {
        KeyboardShortcutManager::Dependencies deps;
        deps.defaults = &defaults;
        deps.hotkeys = &hotkeys;
        deps.applicationCaptureIndependentShortcut = [this] {
            return CaptureOverlayShortcutSettings::applicationCaptureIndependentShortcut(defaults);
        };
        deps.recordingApplicationCaptureIndependentShortcut = [this] {
            return CaptureOverlayShortcutSettings::recordingApplicationCaptureIndependentShortcut(defaults);
        };
        return std::make_unique<KeyboardShortcutManager>(std::move(deps));
    }();
    FakeDesktopShortcutSettings desktop;
    SystemScreenshotShortcutManager system{{&desktop, &hotkeys, &defaults, globals.get()}};
    AnnotateShortcutManager annotate{defaults};
    QuickAccessActionShortcutStore cards{defaults};
    QuickAccessActionConfigurationStore cardConfiguration{defaults};
    HistoryToggleModeShortcutStore history{defaults};
    // These two fields stand in for a store of the editor shortcut: stores() reads them and the
    // setters in dependencies() write them, so tests can check them directly.
    std::optional<ShortcutConfig> openEditor = ShortcutConfig{36, ModifierBits::command};
    bool openEditorEnabled = false;
    StoreShortcutOwners::Dependencies stores() {
        return {&annotate,
                &cards,
                &cardConfiguration,
                &history,
                &defaults,
                [this] { return openEditor; },
                [this] { return openEditorEnabled; }};
    }
    // Calls a member function during construction, which works because everything it takes the
    // address of is declared above.
    StoreShortcutOwners owners{stores()};
    ShortcutValidationService validator{*globals, owners, &system};

    ShortcutsPaneModel::Dependencies dependencies() {
        ShortcutsPaneModel::Dependencies deps;
        deps.globals = globals.get();
        deps.validator = &validator;
        deps.system = &system;
        deps.stores = stores();
        deps.setOpenEditorShortcut = [this](std::optional<ShortcutConfig> s) { openEditor = s; };
        deps.setOpenEditorShortcutEnabled = [this](bool on) { openEditorEnabled = on; };
        // A test that waits for the delayed desktop check has to allow more than these 30
        // milliseconds.
        deps.conflictRefreshDelayMs = 30;
        return deps;
    }
    // Each call gives a new model over the same stores, so a second one shows what reopening the
    // pane would.
    std::unique_ptr<ShortcutsPaneModel> makeModel() {
        return std::make_unique<ShortcutsPaneModel>(dependencies());
    }

    // The desktop binds Super+Shift+3 to its full-screen screenshot.
    void desktopTakesSuperShift3() {
        desktop.reading = DesktopShortcutReading{"GSettings",
                                                 {{"gnome-shell:screenshot",
                                                   "Take a screenshot",
                                                   {{20, ModifierBits::command | ModifierBits::shift}}}}};
    }
};
