/*
 * Gives each settings tab its stored name, its place in the groups, its symbol and its title, and
 * reads back the tab stored last. The three lookups are plain switches over the same enum, so a
 * new tab needs a case in each of them as well as a place in groups(). lastSelected() relies on
 * the names from toRaw(), because those are what the navigation state writes.
 */
#include "PreferencesTab.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/Texts/Preferences.h"

// These names are stored in the settings and must stay stable: after a rename, a stored old name
// would no longer match and lastSelected() would open general.
QString toRaw(PreferencesTab tab) {
    switch (tab) {
    case PreferencesTab::general:
        return QStringLiteral("general");
    case PreferencesTab::menuBar:
        return QStringLiteral("menuBar");
    case PreferencesTab::capture:
        return QStringLiteral("capture");
    case PreferencesTab::annotate:
        return QStringLiteral("annotate");
    case PreferencesTab::quickAccess:
        return QStringLiteral("quickAccess");
    case PreferencesTab::history:
        return QStringLiteral("history");
    case PreferencesTab::shortcuts:
        return QStringLiteral("shortcuts");
    case PreferencesTab::permissions:
        return QStringLiteral("permissions");
    case PreferencesTab::cloud:
        return QStringLiteral("cloud");
    case PreferencesTab::advanced:
        return QStringLiteral("advanced");
    case PreferencesTab::about:
        return QStringLiteral("about");
    }
    // No default label above, so compilers can warn about a tab without a case; this line serves
    // only values outside the enum's names.
    return {};
}

namespace PreferencesTabs {

// The tabs in sections, in a fixed order; each tab named in toRaw() appears exactly once. No
// compiler check covers this list, so a tab left out here simply goes missing from the groups.
const QList<QList<PreferencesTab>>& groups() {
    using T = PreferencesTab;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<QList<PreferencesTab>> sections{
        {T::general, T::shortcuts, T::menuBar},
        {T::capture, T::annotate, T::quickAccess, T::history},
        {T::cloud, T::permissions, T::advanced},
        {T::about},
    };
    return sections;
}

// Symbol names, not images; turning a name into a picture is up to the caller.
QString symbol(PreferencesTab tab) {
    switch (tab) {
    case PreferencesTab::general:
        return QStringLiteral("gearshape");
    case PreferencesTab::menuBar:
        return QStringLiteral("menubar.rectangle");
    case PreferencesTab::capture:
        return QStringLiteral("camera");
    case PreferencesTab::annotate:
        return QStringLiteral("pencil.and.scribble");
    case PreferencesTab::quickAccess:
        return QStringLiteral("square.stack");
    case PreferencesTab::history:
        return QStringLiteral("clock.arrow.circlepath");
    case PreferencesTab::shortcuts:
        return QStringLiteral("keyboard");
    case PreferencesTab::permissions:
        return QStringLiteral("lock.shield");
    case PreferencesTab::cloud:
        return QStringLiteral("icloud");
    case PreferencesTab::advanced:
        return QStringLiteral("slider.horizontal.3");
    case PreferencesTab::about:
        return QStringLiteral("info.circle");
    }
    return {};
}

// The text is fetched on every call and not cached here.
QString title(PreferencesTab tab) {
    switch (tab) {
    case PreferencesTab::general:
        return L10n::Preferences::generalTab();
    case PreferencesTab::menuBar:
        return L10n::Preferences::menuBarTab();
    case PreferencesTab::capture:
        return L10n::Preferences::captureTab();
    case PreferencesTab::annotate:
        return L10n::Preferences::annotateTab();
    case PreferencesTab::quickAccess:
        return L10n::Preferences::quickAccessTab();
    case PreferencesTab::history:
        return L10n::Preferences::historyTab();
    case PreferencesTab::shortcuts:
        return L10n::Preferences::shortcutsTab();
    case PreferencesTab::permissions:
        return L10n::Preferences::permissionsTab();
    case PreferencesTab::cloud:
        return L10n::Preferences::cloudTab();
    case PreferencesTab::advanced:
        return L10n::Preferences::advancedTab();
    case PreferencesTab::about:
        return L10n::Preferences::aboutTab();
    }
    return {};
}

// Never fails: general stands in both when no text is stored and when the text names no known tab.
// A stored "cloud" opens cloud, while the name of a tab that no longer exists opens general. The
// stored value is only read, so an unknown name stays until a pane is next shown and stored.
PreferencesTab lastSelected(const UserDefaults& defaults) {
    const auto raw = defaults.optionalString(lastSelectedKey);
    if (!raw)
        return PreferencesTab::general;
    return fromRaw<PreferencesTab>(*raw).value_or(PreferencesTab::general);
}

} // namespace PreferencesTabs
