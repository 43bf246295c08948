/*
 * Puts several separate stores behind the one ShortcutOwners interface, so a reader can ask about
 * editor actions, tools, cards, history and overlay keys without knowing which store answers. The
 * dependencies are handed over once, at construction, and every query is const and goes through
 * them. A shortcut and its enabled state are separate queries, so a caller that needs both must
 * ask for both.
 */
#pragma once

#include "Features/Shortcuts/ShortcutOwners.h"

#include <functional>

class AnnotateShortcutManager;
class HistoryToggleModeShortcutStore;
class QuickAccessActionConfigurationStore;
class QuickAccessActionShortcutStore;
class UserDefaults;

// The shortcut owners as their stores hold them now: what the validation and the cheat sheet read.
class StoreShortcutOwners : public ShortcutOwners {
public:
    // The store pointers are borrowed: nothing here deletes them, so each one that is set must
    // outlive this object. Any member may be left unset.
    struct Dependencies {
        AnnotateShortcutManager* annotate = nullptr;
        QuickAccessActionShortcutStore* cardShortcuts = nullptr;
        QuickAccessActionConfigurationStore* cardConfiguration = nullptr;
        HistoryToggleModeShortcutStore* history = nullptr;
        UserDefaults* defaults = nullptr; // the in-overlay keys
        // The quick-access stack's edit-latest-capture key; nothing wired: none, switched off.
        std::function<std::optional<ShortcutConfig>()> openEditorShortcut;
        // Set this together with openEditorShortcut, since a key supplied without it is still
        // reported as switched off.
        std::function<bool()> openEditorShortcutEnabled;
    };
    explicit StoreShortcutOwners(Dependencies deps) : m_deps(std::move(deps)) {}

    std::optional<ShortcutConfig> editorActionShortcut(ShortcutOwner::EditorAction action) const override;
    bool isEditorActionShortcutEnabled(ShortcutOwner::EditorAction action) const override;
    std::optional<QString> toolKey(ShortcutOwner::Tool tool) const override;
    bool isToolKeyEnabled(ShortcutOwner::Tool tool) const override;
    std::optional<ShortcutConfig> cardShortcut(ShortcutOwner::CardAction action) const override;
    bool isCardShortcutEnabled(ShortcutOwner::CardAction action) const override;
    bool cardShortcutsEnabled() const override;
    bool isCardActionShown(ShortcutOwner::CardAction action) const override;
    std::optional<ShortcutConfig> openEditorShortcut() const override;
    bool openEditorShortcutEnabled() const override;
    std::optional<ShortcutConfig> historyToggleModeShortcut() const override;
    bool historyFloatingEnabled() const override;
    bool historyToggleModeShortcutEnabled() const override;
    std::optional<ShortcutOwner::OverlayShortcut>
    overlayShortcut(ShortcutOwner::OverlayKey key) const override;

private:
    Dependencies m_deps;
};
