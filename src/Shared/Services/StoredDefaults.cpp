/*
 * Changes a defaults key and synchronizes the domain at once, undoing the change if that fails.
 */
#include "Shared/Services/StoredDefaults.h"

#include "Platform/Foundation/UserDefaults.h"

namespace StoredDefaults {

bool writeThrough(UserDefaults& defaults, const QString& key, const QVariant& value) {
    // Read before the change: an invalid value here makes the undo remove the key instead of
    // setting it.
    const QVariant previous = defaults.storedObject(key);
    if (value.isValid())
        defaults.set(key, value);
    else
        defaults.remove(key);
    if (defaults.synchronize())
        return true;
    if (previous.isValid())
        defaults.set(key, previous);
    else
        defaults.remove(key);
    return false;
}

void setAsideUnreadable(UserDefaults& defaults, const QString& key, const QByteArray& data) {
    defaults.set(key + QStringLiteral(".unreadable"), data);
    defaults.remove(key);
}

} // namespace StoredDefaults
