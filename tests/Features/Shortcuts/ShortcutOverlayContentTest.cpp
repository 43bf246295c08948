/*
 * Builds the shortcut overlay's sections from the global shortcut manager and a fake set of
 * owners, then checks the rows a person would read. The tests change a binding or a switch,
 * rebuild, and look a row up by its ID. A row's keys and its enabled state are checked separately,
 * because switching a shortcut off must not erase what it is bound to. Shared fixture state holds
 * the bindings, so the steps within a test build on one another and their order matters.
 */
#include "Features/Shortcuts/ShortcutOverlayContent.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Shortcuts/KeyboardShortcutManager.h"
#include "ShortcutTestFixture.h"
#include "support/FakeKeyboard.h"
#include "support/FakeShortcutOwners.h"
#include "support/RecordingLogger.h"
#include "support/TempHome.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace ModifierBits;
using namespace ShortcutOwner;
using K = GlobalShortcutKind;
using Item = ShortcutOverlayItem;

namespace {

class ContentTest : public ShortcutTestFixture {
protected:
    // Rebuilds all the sections on each call, so a change made just before is seen. The result
    // refers into `sections` and becomes invalid at the next call, so it should be used at once.
    // An unknown ID throws, which fails the test with the ID in the message.
    const Item& item(const QString& id) {
        sections = ShortcutOverlayContentBuilder::buildSections(*globals, owners);
        for (const auto& s : sections)
            for (const auto& i : s.items)
                if (i.id == id)
                    return i;
        throw std::runtime_error("no row " + id.toStdString());
    }
    std::vector<ShortcutOverlaySection> sections;
};

// Keycaps and plain text are different kinds of display, so a row reading "None" as text does not
// equal one showing a keycap with that word.
Item::ShortcutDisplay caps(QStringList parts) {
    return Item::Keycaps{std::move(parts)};
}
Item::ShortcutDisplay text(QString t) {
    return Item::Text{std::move(t)};
}

} // namespace

TEST_F(ContentTest, EightSectionsWithDistinctRows) {
    const auto built = ShortcutOverlayContentBuilder::buildSections(*globals, owners);
    std::vector<QString> ids;
    std::vector<size_t> counts;
    QSet<QString> rowIds;
    for (const auto& s : built) {
        ids.push_back(s.id);
        counts.push_back(s.items.size());
        for (const auto& i : s.items)
            rowIds.insert(i.id);
    }
    EXPECT_EQ(ids, (std::vector<QString>{"capture", "recording", "tools", "history", "quick-access",
                                         "annotate-actions", "annotate-tools", "annotate-reference"}));
    EXPECT_EQ(counts, (std::vector<size_t>{9, 5, 4, 2, 8, 5, 14, 9}));
    // The section counts add up to 56 (9 + 5 + 4 + 2 + 8 + 5 + 14 + 9). A set drops duplicates, so
    // an ID used twice would make this number smaller.
    EXPECT_EQ(rowIds.size(), 56);
    EXPECT_EQ(built[6].items[0].id, "annotate-tool-crop");
    EXPECT_EQ(built[6].items[0].subtitle, "Rovozizoro only");
    EXPECT_EQ(built[6].items[1].subtitle, "Rovozizoro + Recording");
    EXPECT_EQ(built[7].items[0].display, caps({"Ctrl", "S"}));
    EXPECT_EQ(built[7].items[8].display, text("Shift \u2190 \u2192 \u2191 \u2193"));
}

TEST_F(ContentTest, GlobalRowsShowBindingsAndSwitches) {
    EXPECT_EQ(item("global-fullscreen").display, text("None"));
    // Having no keys doesn't switch a row off: the binding and the switch are independent.
    EXPECT_TRUE(item("global-fullscreen").isEnabled);
    globals->setShortcut(K::fullscreen, ShortcutConfig::defaultFullscreen);
    globals->setShortcutEnabled(false, K::fullscreen);
    EXPECT_EQ(item("global-fullscreen").display, caps({"Super", "Shift", "3"}));
    EXPECT_FALSE(item("global-fullscreen").isEnabled);
    globals->setShortcut(K::fullscreen, std::nullopt);
    EXPECT_EQ(item("global-fullscreen").display, text("None"));
    // Turning off the shortcuts as a whole must leave the keys on display too.
    globals->disable();
    EXPECT_EQ(item("global-area").display, caps({"Super", "Shift", "A"}));
    EXPECT_EQ(item("global-area").title, "Rovozizoro");
}

TEST_F(ContentTest, ApplicationCaptureSubtitles) {
    // The subtitle joins the area shortcut and the second key pressed after it. Without the area
    // shortcut just the second key is left, and without that it reads "None".
    EXPECT_EQ(item("global-area").subtitle, "Application Capture: Super+Shift+A A");
    globals->setShortcut(K::area, std::nullopt);
    EXPECT_EQ(item("global-area").subtitle, "Application Capture: A");
    owners.overlay[OverlayKey::applicationCapture] = std::nullopt;
    EXPECT_EQ(item("global-area").subtitle, "Application Capture: None");
    owners.overlay[OverlayKey::applicationRecording] = OverlayShortcut{15, control | option};
    EXPECT_EQ(item("global-recording").subtitle, "Application Recording: Alt+Ctrl+R");
}

TEST_F(ContentTest, OwnersRows) {
    // The key is stored in lower case and displayed as a capital. Disabling the tool greys the row
    // but keeps its key.
    owners.toolKeys[Tool::rectangle] = "r";
    owners.disabledTools.insert(Tool::rectangle);
    EXPECT_EQ(item("annotate-tool-rectangle").display, caps({"R"}));
    EXPECT_FALSE(item("annotate-tool-rectangle").isEnabled);
    EXPECT_EQ(item("annotate-tool-oval").display, text("None"));

    // Command alone appears as Ctrl in this row, whereas the history row below shows command with
    // option as Super and Alt.
    owners.cards[CardAction::copy] = ShortcutConfig{8, command};
    EXPECT_EQ(item("quick-access-card-copy").display, caps({"Ctrl", "C"}));
    EXPECT_TRUE(item("quick-access-card-copy").isEnabled);
    EXPECT_EQ(item("quick-access-card-copy").subtitle, "Active only while hovering a card");
    owners.hiddenCards.insert(CardAction::copy);
    EXPECT_FALSE(item("quick-access-card-copy").isEnabled);
    // The switch for all cards also disables delete, which was not hidden itself. Editing the
    // latest capture has its own switch and stays enabled.
    owners.cardsEnabled = false;
    owners.openEditorEnabled = true;
    EXPECT_FALSE(item("quick-access-card-delete").isEnabled);
    EXPECT_TRUE(item("quick-access-edit-latest").isEnabled);

    // The history row follows the floating setting, yet still shows its keys while disabled.
    owners.historyFloating = false;
    owners.historyToggle = ShortcutConfig{17, command | option};
    EXPECT_FALSE(item("history-toggle-mode").isEnabled);
    EXPECT_EQ(item("history-toggle-mode").display, caps({"Super", "Alt", "T"}));

    owners.editorActions[EditorAction::toggleSidebar] = ShortcutConfig{11, command};
    owners.disabledEditorActions.insert(EditorAction::toggleSidebar);
    EXPECT_EQ(item("annotate-action-toggleSidebar").display, caps({"Ctrl", "B"}));
    EXPECT_FALSE(item("annotate-action-toggleSidebar").isEnabled);
    EXPECT_EQ(item("annotate-action-toggleSidebar").subtitle, "Inside annotate editor");
}
