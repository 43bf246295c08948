#pragma once

#include "Services/Configuration/ZelkConfigurationShortcutStores.h"

class AnnotateShortcutManager;
class KeyboardShortcutManager;
class QuickAccessActionShortcutStore;
class QuickAccessManager;

// The configuration file's shortcuts over the real stores; raw names the stores do not know are
// ignored (the importer never hands one in). A global value that is already the stored one is not
// set again, so an unchanged file touches no hot key.
class ConfigurationShortcutStores : public ZelkConfigurationShortcutStores {
public:
    struct Stores {
        KeyboardShortcutManager* keyboard = nullptr;
        QuickAccessManager* quickAccess = nullptr;
        QuickAccessActionShortcutStore* cardActions = nullptr;
        AnnotateShortcutManager* annotate = nullptr;
    };
    explicit ConfigurationShortcutStores(Stores stores) : m_stores(stores) {}

    void beginChanges() override;
    void endChanges() override;
    bool globalShortcutsEnabled() const override;
    void setGlobalShortcutsEnabled(bool enabled) override;
    std::optional<ShortcutConfig> globalShortcut(GlobalShortcutKind kind) const override;
    bool isGlobalShortcutEnabled(GlobalShortcutKind kind) const override;
    void setGlobalShortcut(GlobalShortcutKind kind, const std::optional<ShortcutConfig>& shortcut) override;
    void setGlobalShortcutEnabled(bool enabled, GlobalShortcutKind kind) override;
    bool openEditorShortcutEnabled() const override;
    void setOpenEditorShortcutEnabled(bool enabled) override;
    std::optional<ShortcutConfig> openEditorShortcut() const override;
    void setOpenEditorShortcut(const std::optional<ShortcutConfig>& shortcut) override;
    bool cardActionShortcutsEnabled() const override;
    void setCardActionShortcutsEnabled(bool enabled) override;
    std::optional<ShortcutConfig> cardActionShortcut(const QString& action) const override;
    bool isCardActionShortcutEnabled(const QString& action) const override;
    void setCardActionShortcut(const QString& action, const std::optional<ShortcutConfig>& shortcut) override;
    void setCardActionShortcutEnabled(const QString& action, bool enabled) override;
    std::optional<QChar> annotateToolShortcut(const QString& tool) const override;
    bool isAnnotateToolShortcutEnabled(const QString& tool) const override;
    void setAnnotateToolShortcut(const QString& tool, std::optional<QChar> character) override;
    void setAnnotateToolShortcutEnabled(const QString& tool, bool enabled) override;
    std::optional<ShortcutConfig> annotateActionShortcut(const QString& action) const override;
    bool isAnnotateActionShortcutEnabled(const QString& action) const override;
    void setAnnotateActionShortcut(const QString& action,
                                   const std::optional<ShortcutConfig>& shortcut) override;
    void setAnnotateActionShortcutEnabled(const QString& action, bool enabled) override;

private:
    // The first real change of a batch holds the hot keys back until its end.
    void changing();

    Stores m_stores;
    bool m_batching = false;
    bool m_holding = false;
};
