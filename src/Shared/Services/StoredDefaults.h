#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class UserDefaults;

// Writes of the editors' stores to the defaults domain.
namespace StoredDefaults {

// Sets the value (an invalid one removes the key) and writes the domain now. When the file cannot
// be written the key gets its previous value back and the result is false.
bool writeThrough(UserDefaults& defaults, const QString& key, const QVariant& value);
// Data this version cannot read at all: kept under "<key>.unreadable", then the key is removed.
void setAsideUnreadable(UserDefaults& defaults, const QString& key, const QByteArray& data);

} // namespace StoredDefaults
