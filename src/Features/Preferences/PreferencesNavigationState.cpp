/*
 * Moves between settings panes with two stacks, browser style, and stores the shown pane on each
 * move. select(), goBack() and goForward() all adjust the stacks first and end in
 * setSelectedTab().
 */
#include "PreferencesNavigationState.h"

#include "Platform/Foundation/UserDefaults.h"

PreferencesNavigationState::PreferencesNavigationState(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_selectedTab(PreferencesTabs::lastSelected(defaults)) {}

PreferencesNavigationState& PreferencesNavigationState::shared() {
    static auto* instance = new PreferencesNavigationState(UserDefaults::standard());
    return *instance;
}

void PreferencesNavigationState::setSelectedTab(PreferencesTab tab) {
    m_selectedTab = tab;
    // Stored and signalled even when the tab is the one already shown.
    m_defaults.set(PreferencesTabs::lastSelectedKey, toRaw(tab));
    Q_EMIT selectedTabChanged(tab);
}

void PreferencesNavigationState::select(PreferencesTab tab) {
    if (tab == m_selectedTab)
        return;
    m_backStack.append(m_selectedTab);
    // A fresh choice starts a new branch, so the old way forward is dropped.
    m_forwardStack.clear();
    Q_EMIT backStackChanged();
    Q_EMIT forwardStackChanged();
    setSelectedTab(tab);
}

void PreferencesNavigationState::goBack() {
    step(m_backStack, m_forwardStack);
}

void PreferencesNavigationState::goForward() {
    step(m_forwardStack, m_backStack);
}

void PreferencesNavigationState::step(QList<PreferencesTab>& from, QList<PreferencesTab>& to) {
    if (from.isEmpty())
        return;
    // With back [A, B] and C shown, goBack() leaves back [A], forward [C] and shows B.
    const PreferencesTab target = from.takeLast();
    to.append(m_selectedTab);
    Q_EMIT backStackChanged();
    Q_EMIT forwardStackChanged();
    setSelectedTab(target);
}
