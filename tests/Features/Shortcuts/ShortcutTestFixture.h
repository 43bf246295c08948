/*
 * Gives a test its own defaults file, keyboard layout and shortcut manager. The members build on
 * one another from top to bottom, the defaults on the home's path and the manager on the defaults,
 * so their order must stay.
 */
#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "support/FakeKeyboard.h"
#include "support/FakeShortcutOwners.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <memory>

// A temporary home, a layout-less keyboard and a hot-key manager that registers nothing.
class ShortcutTestFixture : public ::testing::Test {
protected:
    TempHome home;
    RecordingLogger logger;
    UserDefaults defaults{home.filePath("defaults.json")};
    FakeKeyboardLayout noLayout;
    ScopedKeyboardLayout layoutScope{&noLayout};
    std::unique_ptr<KeyboardShortcutManager> globals = [this] {
        KeyboardShortcutManager::Dependencies deps;
        deps.defaults = &defaults;
        return std::make_unique<KeyboardShortcutManager>(std::move(deps));
    }();
    FakeShortcutOwners owners;
};
