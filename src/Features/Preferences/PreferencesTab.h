#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QList>
#include <QString>

class UserDefaults;

// The panes of the settings window. Raw values are persisted.
enum class PreferencesTab {
    general,
    menuBar,
    capture,
    annotate,
    quickAccess,
    history,
    shortcuts,
    permissions,
    cloud,
    advanced,
    about
};

QString toRaw(PreferencesTab tab);

template <> struct EnumCases<PreferencesTab> {
    using T = PreferencesTab;
    static constexpr std::array all{T::general,     T::menuBar,  T::capture,   T::annotate,
                                    T::quickAccess, T::history,  T::shortcuts, T::permissions,
                                    T::cloud,       T::advanced, T::about};
};

namespace PreferencesTabs {

inline const QString lastSelectedKey = QStringLiteral("preferences.lastSelectedTab");

// The sidebar's sections in order.
const QList<QList<PreferencesTab>>& groups();
QString symbol(PreferencesTab tab);
QString title(PreferencesTab tab);
// The pane remembered across launches; `general` when nothing valid is stored.
PreferencesTab lastSelected(const UserDefaults& defaults);

} // namespace PreferencesTabs
