#pragma once

#include "Platform/Keyboard/ShortcutConfig.h"
#include "Services/Shortcuts/GlobalShortcutKind.h"

#include <QChar>
#include <QString>
#include <optional>

// The keyboard shortcuts the configuration file carries that live in stores of other layers: the
// global hotkeys, the open-editor hotkey, the card actions' shortcuts and the editor's tool and
// action keys. Card actions, tools and editor actions are named by their raw values; the stores
// persist and register what they are given. Main thread only.
class ZelkConfigurationShortcutStores {
public:
    virtual ~ZelkConfigurationShortcutStores() = default;

    // Between the two, a change registers no hot key: an import's many changes cost one
    // registration, at the end, instead of one per change.
    virtual void beginChanges() = 0;
    virtual void endChanges() = 0;

    // Global hotkeys. Nothing for a cleared kind; a switched-off kind keeps its binding.
    virtual bool globalShortcutsEnabled() const = 0;
    virtual void setGlobalShortcutsEnabled(bool enabled) = 0;
    virtual std::optional<ShortcutConfig> globalShortcut(GlobalShortcutKind kind) const = 0;
    virtual bool isGlobalShortcutEnabled(GlobalShortcutKind kind) const = 0;
    virtual void setGlobalShortcut(GlobalShortcutKind kind,
                                   const std::optional<ShortcutConfig>& shortcut) = 0;
    virtual void setGlobalShortcutEnabled(bool enabled, GlobalShortcutKind kind) = 0;

    // The hotkey that opens the editor for the newest card.
    virtual bool openEditorShortcutEnabled() const = 0;
    virtual void setOpenEditorShortcutEnabled(bool enabled) = 0;
    virtual std::optional<ShortcutConfig> openEditorShortcut() const = 0;
    virtual void setOpenEditorShortcut(const std::optional<ShortcutConfig>& shortcut) = 0;

    // The card actions' shortcuts and their master switch.
    virtual bool cardActionShortcutsEnabled() const = 0;
    virtual void setCardActionShortcutsEnabled(bool enabled) = 0;
    virtual std::optional<ShortcutConfig> cardActionShortcut(const QString& action) const = 0;
    virtual bool isCardActionShortcutEnabled(const QString& action) const = 0;
    virtual void setCardActionShortcut(const QString& action,
                                       const std::optional<ShortcutConfig>& shortcut) = 0;
    virtual void setCardActionShortcutEnabled(const QString& action, bool enabled) = 0;

    // The editor's one-key tool shortcuts and its action shortcuts.
    virtual std::optional<QChar> annotateToolShortcut(const QString& tool) const = 0;
    virtual bool isAnnotateToolShortcutEnabled(const QString& tool) const = 0;
    virtual void setAnnotateToolShortcut(const QString& tool, std::optional<QChar> character) = 0;
    virtual void setAnnotateToolShortcutEnabled(const QString& tool, bool enabled) = 0;
    virtual std::optional<ShortcutConfig> annotateActionShortcut(const QString& action) const = 0;
    virtual bool isAnnotateActionShortcutEnabled(const QString& action) const = 0;
    virtual void setAnnotateActionShortcut(const QString& action,
                                           const std::optional<ShortcutConfig>& shortcut) = 0;
    virtual void setAnnotateActionShortcutEnabled(const QString& action, bool enabled) = 0;
};
