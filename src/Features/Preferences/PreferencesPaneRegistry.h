#pragma once

#include "PreferencesTab.h"

#include <array>
#include <functional>

class QWidget;

// Which settings panes this build has, and how each is made. A pane is built when its tab is
// chosen and thrown away when another is; a tab without an entry is not offered.
class PreferencesPaneRegistry {
public:
    using Factory = std::function<QWidget*()>;

    // The registry the settings window reads; the application fills it before the first show.
    static PreferencesPaneRegistry& shared();

    void registerPane(PreferencesTab tab, Factory factory);
    bool contains(PreferencesTab tab) const { return bool(m_factories[size_t(tab)]); }
    // A new pane, owned by the caller; nullptr for a tab without an entry.
    QWidget* makePane(PreferencesTab tab) const;
    // The update badge under the sidebar's list; without one the slot stays empty.
    void registerUpdateBadge(Factory factory) { m_badge = std::move(factory); }
    QWidget* makeUpdateBadge() const { return m_badge ? m_badge() : nullptr; }

private:
    std::array<Factory, EnumCases<PreferencesTab>::all.size()> m_factories;
    Factory m_badge;
};
