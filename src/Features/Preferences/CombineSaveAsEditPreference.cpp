/*
 * Reads the preference from the given defaults; it counts as on when exactBool yields no value.
 */
#include "CombineSaveAsEditPreference.h"

#include "EditorPreferenceValues.h"
#include "Platform/Foundation/UserDefaults.h"

namespace CombineSaveAsEditPreference {

bool isEnabled(const UserDefaults& userDefaults) {
    return exactBool(userDefaults.object(key)).value_or(true);
}

} // namespace CombineSaveAsEditPreference
