#pragma once

#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Annotation/AnnotationToolType.h"

#include <QString>
#include <array>
#include <optional>

// What the shortcut validation and the cheat sheet read of the shortcut owners of other
// subsystems: the annotation editor's action and tool keys, the quick-access cards, the history
// panel and the capture overlay's in-overlay keys. Each owner's store answers through an adapter
// the application wires in; the enumerations mirror the owners' own, case for case.
namespace ShortcutOwner {

// The annotation editor's action shortcuts (its AnnotateActionShortcutKind).
enum class EditorAction { copyAndClose, toggleSidebar, togglePin, cloudUpload, autoRedactSensitiveData };
inline constexpr std::array allEditorActions{EditorAction::copyAndClose, EditorAction::toggleSidebar,
                                             EditorAction::togglePin, EditorAction::cloudUpload,
                                             EditorAction::autoRedactSensitiveData};
QString rawValue(EditorAction action);

// The quick-access card actions (its QuickAccessActionKind).
enum class CardAction { copy, saveOrOpen, dismiss, delete_, edit, uploadToCloud, pinToScreen };
inline constexpr std::array allCardActions{
    CardAction::copy, CardAction::saveOrOpen,    CardAction::dismiss,    CardAction::delete_,
    CardAction::edit, CardAction::uploadToCloud, CardAction::pinToScreen};
QString rawValue(CardAction action);
QString systemImage(CardAction action);
QString settingsTitle(CardAction action);

// The annotation tools: the editor's own type, with its names and icons.
using Tool = AnnotationToolType;
inline constexpr auto allTools = EnumCases<AnnotationToolType>::all;
inline QString rawValue(Tool tool) {
    return toRaw(tool);
}

// The in-overlay application-capture keys (its CaptureOverlayShortcutKind / CaptureOverlayShortcut).
enum class OverlayKey { applicationCapture, applicationRecording };
struct OverlayShortcut {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    bool isIndependent() const { return modifiers != 0; }
    ShortcutConfig config() const { return {keyCode, modifiers}; }
    bool operator==(const OverlayShortcut&) const = default;
};

// The hot keys of other owners that act while another application is in front.
enum class SystemWideKey { openEditor, historyToggleMode };

} // namespace ShortcutOwner

class ShortcutOwners {
public:
    virtual ~ShortcutOwners() = default;

    // Annotation editor.
    virtual std::optional<ShortcutConfig> editorActionShortcut(ShortcutOwner::EditorAction action) const = 0;
    virtual bool isEditorActionShortcutEnabled(ShortcutOwner::EditorAction action) const = 0;
    virtual std::optional<QString> toolKey(ShortcutOwner::Tool tool) const = 0; // one character
    virtual bool isToolKeyEnabled(ShortcutOwner::Tool tool) const = 0;

    // Quick-access cards.
    virtual std::optional<ShortcutConfig> cardShortcut(ShortcutOwner::CardAction action) const = 0;
    virtual bool isCardShortcutEnabled(ShortcutOwner::CardAction action) const = 0; // not switched off
    virtual bool cardShortcutsEnabled() const = 0;                                  // master switch
    virtual bool isCardActionShown(ShortcutOwner::CardAction action) const = 0; // switched on for the cards
    virtual std::optional<ShortcutConfig> openEditorShortcut() const = 0;
    virtual bool openEditorShortcutEnabled() const = 0;

    // History panel.
    virtual std::optional<ShortcutConfig> historyToggleModeShortcut() const = 0;
    virtual bool historyFloatingEnabled() const = 0;
    virtual bool historyToggleModeShortcutEnabled() const = 0;

    // Capture overlay: nothing when the user removed the key.
    virtual std::optional<ShortcutOwner::OverlayShortcut>
    overlayShortcut(ShortcutOwner::OverlayKey key) const = 0;

    // Another tool than `excluding` whose key is switched on and is exactly `key`.
    std::optional<ShortcutOwner::Tool> conflictingTool(const QString& key,
                                                       std::optional<ShortcutOwner::Tool> excluding) const;
    // The text of the in-overlay key for the cheat sheet: its own keys when it has modifiers,
    // else the parent shortcut's keys, one space and the key, or "None" when it was removed.
    QString effectiveOverlayDisplay(ShortcutOwner::OverlayKey key,
                                    const std::optional<ShortcutConfig>& parent) const;
};

// The owners before their subsystems are wired: no editor, card or history shortcuts, and the
// in-overlay keys at their default, the A key without modifiers.
class DefaultShortcutOwners : public ShortcutOwners {
public:
    std::optional<ShortcutConfig> editorActionShortcut(ShortcutOwner::EditorAction) const override {
        return {};
    }
    bool isEditorActionShortcutEnabled(ShortcutOwner::EditorAction) const override { return true; }
    std::optional<QString> toolKey(ShortcutOwner::Tool) const override { return {}; }
    bool isToolKeyEnabled(ShortcutOwner::Tool) const override { return true; }
    std::optional<ShortcutConfig> cardShortcut(ShortcutOwner::CardAction) const override { return {}; }
    bool isCardShortcutEnabled(ShortcutOwner::CardAction) const override { return true; }
    bool cardShortcutsEnabled() const override { return true; }
    bool isCardActionShown(ShortcutOwner::CardAction) const override { return true; }
    std::optional<ShortcutConfig> openEditorShortcut() const override { return {}; }
    bool openEditorShortcutEnabled() const override { return true; }
    std::optional<ShortcutConfig> historyToggleModeShortcut() const override { return {}; }
    bool historyFloatingEnabled() const override { return true; }
    bool historyToggleModeShortcutEnabled() const override { return true; }
    std::optional<ShortcutOwner::OverlayShortcut> overlayShortcut(ShortcutOwner::OverlayKey) const override {
        return ShortcutOwner::OverlayShortcut{0, 0};
    }
};
