#pragma once

#include <QString>

class UserDefaults;

// Whether the per-tool values of the quick-properties bar are kept in step.
namespace AnnotateQuickPropertiesSyncPreference {

// True unless AnnotateSettings::quickPropertiesSyncEnabled holds exactly a Boolean false.
bool isEnabled(const UserDefaults& userDefaults);

} // namespace AnnotateQuickPropertiesSyncPreference
