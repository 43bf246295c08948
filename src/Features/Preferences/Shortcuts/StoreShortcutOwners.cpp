/*
 * Answers every shortcut query by asking the injected store or callback at the moment of the call,
 * so nothing is cached here and a later change in a store shows in the next answer. Each method
 * first checks that its dependency is present and otherwise returns a fixed fallback. Those
 * fallbacks differ: per-item checks on editor actions, tools and cards report true, while the
 * card-wide, history and open-editor switches report false.
 */
#include "StoreShortcutOwners.h"

#include "Features/QuickAccess/Services/QuickAccessActionConfigurationStore.h"
#include "Features/QuickAccess/Services/QuickAccessActionShortcutStore.h"
#include "HistoryToggleModeShortcutStore.h"
#include "Services/Annotation/AnnotateShortcutManager.h"
#include "Services/Capture/CaptureOverlayShortcut.h"

namespace {

// The owners' enumerations mirror the stores' own, case for case.
AnnotateActionShortcutKind kindOf(ShortcutOwner::EditorAction action) {
    // The cast carries only the number across, so adding or reordering a case in one enumeration
    // alone still compiles but pairs an action with another action's shortcut.
    return AnnotateActionShortcutKind(int(action));
}
QuickAccessActionKind kindOf(ShortcutOwner::CardAction action) {
    return QuickAccessActionKind(int(action));
}

} // namespace

std::optional<ShortcutConfig>
StoreShortcutOwners::editorActionShortcut(ShortcutOwner::EditorAction action) const {
    return m_deps.annotate ? m_deps.annotate->shortcut(kindOf(action)) : std::nullopt;
}

bool StoreShortcutOwners::isEditorActionShortcutEnabled(ShortcutOwner::EditorAction action) const {
    // Without a manager this is true while editorActionShortcut gives nullopt, so an enabled
    // action may still have no key.
    return !m_deps.annotate || m_deps.annotate->isActionShortcutEnabled(kindOf(action));
}

std::optional<QString> StoreShortcutOwners::toolKey(ShortcutOwner::Tool tool) const {
    if (!m_deps.annotate)
        return std::nullopt;
    const auto key = m_deps.annotate->shortcut(tool);
    // A tool with no key stays nullopt instead of turning into an empty string.
    return key ? std::optional(QString(*key)) : std::nullopt;
}

bool StoreShortcutOwners::isToolKeyEnabled(ShortcutOwner::Tool tool) const {
    return !m_deps.annotate || m_deps.annotate->isShortcutEnabled(tool);
}

std::optional<ShortcutConfig> StoreShortcutOwners::cardShortcut(ShortcutOwner::CardAction action) const {
    return m_deps.cardShortcuts ? m_deps.cardShortcuts->shortcut(kindOf(action)) : std::nullopt;
}

bool StoreShortcutOwners::isCardShortcutEnabled(ShortcutOwner::CardAction action) const {
    return !m_deps.cardShortcuts || m_deps.cardShortcuts->isEnabled(kindOf(action));
}

bool StoreShortcutOwners::cardShortcutsEnabled() const {
    // Covers the card shortcuts as a whole, with the opposite fallback to isCardShortcutEnabled:
    // with no store, that one returns true and this one false.
    return m_deps.cardShortcuts && m_deps.cardShortcuts->isEnabled();
}

bool StoreShortcutOwners::isCardActionShown(ShortcutOwner::CardAction action) const {
    return !m_deps.cardConfiguration || m_deps.cardConfiguration->isEnabled(kindOf(action));
}

std::optional<ShortcutConfig> StoreShortcutOwners::openEditorShortcut() const {
    return m_deps.openEditorShortcut ? m_deps.openEditorShortcut() : std::nullopt;
}

bool StoreShortcutOwners::openEditorShortcutEnabled() const {
    // Calling an empty std::function throws std::bad_function_call, hence the test before the
    // call.
    return m_deps.openEditorShortcutEnabled && m_deps.openEditorShortcutEnabled();
}

std::optional<ShortcutConfig> StoreShortcutOwners::historyToggleModeShortcut() const {
    return m_deps.history ? m_deps.history->toggleModeShortcut() : std::nullopt;
}

bool StoreShortcutOwners::historyFloatingEnabled() const {
    return m_deps.history && m_deps.history->isFloatingEnabled();
}

bool StoreShortcutOwners::historyToggleModeShortcutEnabled() const {
    return m_deps.history && m_deps.history->isToggleModeShortcutEnabled();
}

std::optional<ShortcutOwner::OverlayShortcut>
StoreShortcutOwners::overlayShortcut(ShortcutOwner::OverlayKey key) const {
    // With no defaults the result holds a value, {0, 0}; nullopt comes back only when defaults
    // exist but yield no shortcut.
    if (!m_deps.defaults)
        return ShortcutOwner::OverlayShortcut{0, 0};
    const auto stored =
        CaptureOverlayShortcutSettings::shortcut(*m_deps.defaults, CaptureOverlayShortcutKind(int(key)));
    if (!stored)
        return std::nullopt;
    return ShortcutOwner::OverlayShortcut{stored->keyCode, stored->modifiers};
}
