#pragma once

#include "Services/Shortcuts/GlobalShortcutKind.h"
#include "Shared/Components/ShortcutValidationIssue.h"
#include "ShortcutOwners.h"

#include <optional>

class KeyboardShortcutManager;
class SystemScreenshotShortcutManager;

// Allowed (with an optional warning) or rejected (with its error).
struct ShortcutValidationDecision {
    enum class Kind { allowed, rejected };
    Kind kind = Kind::allowed;
    std::optional<ShortcutValidationIssue> issue;

    static ShortcutValidationDecision allowed(std::optional<ShortcutValidationIssue> warning = std::nullopt) {
        return {Kind::allowed, std::move(warning)};
    }
    static ShortcutValidationDecision rejected(ShortcutValidationIssue error) {
        return {Kind::rejected, std::move(error)};
    }
    bool isAllowed() const { return kind == Kind::allowed; }
    bool operator==(const ShortcutValidationDecision&) const = default;
};

// Decides whether a recorded shortcut may be used, against the live bindings of every other
// family and the desktop's screenshot shortcuts. Keys are compared as the physical combinations
// of their domains (system-wide hot keys, shortcuts of our own windows). Stores nothing.
class ShortcutValidationService {
public:
    ShortcutValidationService(KeyboardShortcutManager& globals, const ShortcutOwners& owners,
                              SystemScreenshotShortcutManager* system);

    ShortcutValidationDecision validateGlobalShortcut(const std::optional<ShortcutConfig>& shortcut,
                                                      GlobalShortcutKind kind) const;
    ShortcutValidationDecision
    validateCaptureOverlayShortcut(const std::optional<ShortcutOwner::OverlayShortcut>& shortcut,
                                   ShortcutOwner::OverlayKey key) const;
    ShortcutValidationDecision validateAnnotateActionShortcut(const std::optional<ShortcutConfig>& shortcut,
                                                              ShortcutOwner::EditorAction action) const;
    ShortcutValidationDecision
    validateQuickAccessActionShortcut(const std::optional<ShortcutConfig>& shortcut,
                                      ShortcutOwner::CardAction action) const;
    ShortcutValidationDecision validateAnnotateToolShortcut(const QString& key,
                                                            ShortcutOwner::Tool tool) const;
    // The edit-latest-capture and history toggle-mode keys act system-wide too: they may not take
    // the keys of an enabled global hot key, an in-overlay key with modifiers or each other.
    ShortcutValidationDecision validateSystemWideHotkey(const std::optional<ShortcutConfig>& shortcut,
                                                        ShortcutOwner::SystemWideKey key) const;

    static QString displayName(ShortcutOwner::EditorAction action);
    static QString displayName(ShortcutOwner::OverlayKey key);
    static QString displayName(ShortcutOwner::SystemWideKey key);

private:
    std::optional<GlobalShortcutKind>
    conflictingGlobalShortcut(const ShortcutConfig& shortcut, ModifierDomain domain,
                              std::optional<GlobalShortcutKind> excluding) const;
    std::optional<ShortcutOwner::EditorAction>
    conflictingAnnotateActionShortcut(const ShortcutConfig& shortcut, ModifierDomain domain,
                                      std::optional<ShortcutOwner::EditorAction> excluding) const;
    std::optional<ShortcutOwner::CardAction>
    conflictingQuickAccessActionShortcut(const ShortcutConfig& shortcut,
                                         std::optional<ShortcutOwner::CardAction> excluding) const;
    std::optional<ShortcutOwner::OverlayKey>
    conflictingCaptureOverlayShortcut(const ShortcutConfig& shortcut,
                                      std::optional<ShortcutOwner::OverlayKey> excluding) const;
    // The first system-wide holder other than the global kinds: an in-overlay key with modifiers,
    // then the edit-latest-capture and history toggle-mode keys while they are on.
    std::optional<QString>
    otherSystemWideHolder(const ShortcutConfig& shortcut,
                          std::optional<ShortcutOwner::OverlayKey> excludingOverlay,
                          std::optional<ShortcutOwner::SystemWideKey> excludingKey) const;
    QStringList systemConflicts(GlobalShortcutKind kind, const ShortcutConfig& shortcut) const;

    KeyboardShortcutManager& m_globals;
    const ShortcutOwners& m_owners;
    SystemScreenshotShortcutManager* m_system;
};
