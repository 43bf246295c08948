/*
 * Answers shortcut queries from public fields that a test fills in directly, with no signals and
 * no validation. A shortcut and its enabled flag are held apart, so disabling an action leaves its
 * stored shortcut readable, and code under test has to ask both questions. Lookups search without
 * inserting, so a query never changes what the next one sees.
 */
#pragma once

#include "Features/Shortcuts/ShortcutOwners.h"

#include <QSet>
#include <map>

// Shortcut owners of other subsystems as plain fields.
class FakeShortcutOwners : public ShortcutOwners {
public:
    std::map<ShortcutOwner::EditorAction, ShortcutConfig> editorActions;
    // Membership means off: an action absent from this set counts as enabled, even when
    // editorActions holds no shortcut for it.
    QSet<ShortcutOwner::EditorAction> disabledEditorActions;
    std::map<ShortcutOwner::Tool, QString> toolKeys;
    QSet<ShortcutOwner::Tool> disabledTools;
    std::map<ShortcutOwner::CardAction, ShortcutConfig> cards;
    QSet<ShortcutOwner::CardAction> disabledCards;
    QSet<ShortcutOwner::CardAction> hiddenCards;
    bool cardsEnabled = true;
    std::optional<ShortcutConfig> openEditor;
    bool openEditorEnabled = true;
    std::optional<ShortcutConfig> historyToggle;
    bool historyFloating = true;
    bool historyToggleEnabled = true;
    // An entry holding nullopt is how a test says that a key has no shortcut; erasing the entry is
    // different, because the lookup then throws.
    std::map<ShortcutOwner::OverlayKey, std::optional<ShortcutOwner::OverlayShortcut>> overlay{
        {ShortcutOwner::OverlayKey::applicationCapture, ShortcutOwner::OverlayShortcut{0, 0}},
        {ShortcutOwner::OverlayKey::applicationRecording, ShortcutOwner::OverlayShortcut{0, 0}}};

    std::optional<ShortcutConfig> editorActionShortcut(ShortcutOwner::EditorAction a) const override {
        auto it = editorActions.find(a);
        // No entry gives nullopt, otherwise a copy of the stored config.
        return it == editorActions.end() ? std::nullopt : std::optional(it->second);
    }
    bool isEditorActionShortcutEnabled(ShortcutOwner::EditorAction a) const override {
        return !disabledEditorActions.contains(a);
    }
    std::optional<QString> toolKey(ShortcutOwner::Tool t) const override {
        auto it = toolKeys.find(t);
        return it == toolKeys.end() ? std::nullopt : std::optional(it->second);
    }
    bool isToolKeyEnabled(ShortcutOwner::Tool t) const override { return !disabledTools.contains(t); }
    std::optional<ShortcutConfig> cardShortcut(ShortcutOwner::CardAction a) const override {
        auto it = cards.find(a);
        return it == cards.end() ? std::nullopt : std::optional(it->second);
    }
    bool isCardShortcutEnabled(ShortcutOwner::CardAction a) const override {
        return !disabledCards.contains(a);
    }
    bool cardShortcutsEnabled() const override { return cardsEnabled; }
    bool isCardActionShown(ShortcutOwner::CardAction a) const override { return !hiddenCards.contains(a); }
    std::optional<ShortcutConfig> openEditorShortcut() const override { return openEditor; }
    bool openEditorShortcutEnabled() const override { return openEditorEnabled; }
    std::optional<ShortcutConfig> historyToggleModeShortcut() const override { return historyToggle; }
    bool historyFloatingEnabled() const override { return historyFloating; }
    bool historyToggleModeShortcutEnabled() const override { return historyToggleEnabled; }
    std::optional<ShortcutOwner::OverlayShortcut>
    overlayShortcut(ShortcutOwner::OverlayKey k) const override {
        // Unlike the other maps, this one must contain the key asked for: at() throws
        // std::out_of_range when it is missing.
        return overlay.at(k);
    }
};
