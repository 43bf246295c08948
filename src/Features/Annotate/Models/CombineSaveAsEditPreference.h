#pragma once

#include <QString>

class UserDefaults;

// Whether saving a combined image goes without a save dialog (the editor asks for one when off).
namespace CombineSaveAsEditPreference {

// True unless AnnotateSettings::combineSaveAsEdit holds exactly a Boolean false.
bool isEnabled(const UserDefaults& userDefaults);

} // namespace CombineSaveAsEditPreference
