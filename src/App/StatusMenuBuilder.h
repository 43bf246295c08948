#pragma once

#include "MenuBarItemKind.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class DeepLinkTargets;
class MenuBarCustomizationStore;
class QAction;
class QMenu;
struct OverlayMenuShortcut;

// The tray menu for the view model's state and the customised order of its items. Each item's
// object name is the handler that serves it; the owner connects the handlers.
class StatusMenuBuilder {
public:
    // Without a view model the menu is empty.
    static std::unique_ptr<QMenu> build(DeepLinkTargets* viewModel, const MenuBarCustomizationStore& store);

private:
    StatusMenuBuilder(DeepLinkTargets& viewModel, QMenu& menu) : m_viewModel(viewModel), m_menu(menu) {}

    void addItems(const MenuBarCustomizationStore& store);
    QAction* addItem(const QString& title, const char* handler, const QString& symbol, bool enabled);
    QAction* addItem(MenuBarItemKind kind);
    void applyConfiguredShortcut(QAction* item, const QString& kind);
    void configureOverlayMenuItem(QAction* item, const QString& base,
                                  const std::optional<OverlayMenuShortcut>& shortcut,
                                  const QString& parentKind);
    // `mask` is in event flags.
    static void setKeyEquivalent(QAction* item, const QString& key, std::uint64_t mask, bool systemWide);
    // Stored modifier bits as the menu's event flags.
    static std::uint64_t menuFlags(std::uint32_t modifiers);

    DeepLinkTargets& m_viewModel;
    QMenu& m_menu;
};
