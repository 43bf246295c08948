/*
 * Keeps one factory per tab, in an array indexed by the tab's numeric value, and calls it whenever
 * a pane is wanted.
 */
#include "PreferencesPaneRegistry.h"

PreferencesPaneRegistry& PreferencesPaneRegistry::shared() {
    static PreferencesPaneRegistry registry;
    return registry;
}

// Registering a tab again replaces its factory.
void PreferencesPaneRegistry::registerPane(PreferencesTab tab, Factory factory) {
    m_factories[size_t(tab)] = std::move(factory);
}

QWidget* PreferencesPaneRegistry::makePane(PreferencesTab tab) const {
    const Factory& factory = m_factories[size_t(tab)];
    return factory ? factory() : nullptr;
}
