#pragma once

#include "PreferencesTab.h"

#include <QPointer>
#include <QWidget>

class PreferencesNavigationState;
class PreferencesPaneRegistry;
class QLabel;
class QListWidget;
class QToolButton;
class QVBoxLayout;
class ThemeManager;

// The settings window's content: a fixed sidebar of the panes in their groups, with a slot for
// the update badge under it, and the selected pane beside it under Back and Forward. It keeps no
// state of its own: the navigation state says what is shown.
class PreferencesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedSidebarWidth = 220;
    static constexpr int minimumDetailWidth = 480;

    PreferencesView(PreferencesNavigationState& navigation, PreferencesPaneRegistry& registry,
                    ThemeManager* theme = nullptr, QWidget* parent = nullptr);

    QListWidget* sidebar() const { return m_sidebar; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* forwardButton() const { return m_forward; }
    // Where the update badge goes, under the sidebar's list.
    QWidget* updateBadgeSlot() const { return m_badgeSlot; }
    // The one pane that exists now.
    QWidget* currentPane() const { return m_pane; }
    PreferencesTab shownTab() const { return m_shownTab; }

protected:
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    // A new pane is on screen; its title is the pane's.
    void paneChanged(PreferencesTab tab);

private:
    void buildSidebar();
    void showSelectedTab();
    void syncSidebarSelection();
    void syncNavigationButtons();
    void applyColorScheme();
    // Symbols are drawn in the text colour of the palette in effect.
    void renderSymbols();

    PreferencesNavigationState& m_navigation;
    PreferencesPaneRegistry& m_registry;
    ThemeManager* m_theme;
    QListWidget* m_sidebar = nullptr;
    QWidget* m_badgeSlot = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_paneLayout = nullptr;
    QPointer<QWidget> m_pane;
    PreferencesTab m_shownTab = PreferencesTab::general;
};
