#pragma once

#include <QVariantMap>

class UserDefaults;

// The only registered defaults of the system: ten Boolean settings that every reader must see alike.
namespace QuorPreferenceDefaults {

const QVariantMap& values();
void registerIn(UserDefaults& defaults);

} // namespace QuorPreferenceDefaults
