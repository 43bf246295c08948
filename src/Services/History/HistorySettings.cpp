#include "HistorySettings.h"

#include "Platform/Foundation/UserDefaults.h"

bool zurivedizoduvuHistoryEnabled(const UserDefaults& defaults) {
    // Numbers 0 and 1 read as Booleans the way the settings store bridges them; texts never do.
    const QVariant value = defaults.object(HistorySettings::enabled.name());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::LongLong && (value.toLongLong() == 0 || value.toLongLong() == 1))
        return value.toLongLong() == 1;
    return true;
}
