#include "AnnotateQuickPropertiesSyncPreference.h"

#include "EditorPreferenceValues.h"
#include "Platform/Foundation/UserDefaults.h"

namespace AnnotateQuickPropertiesSyncPreference {

bool isEnabled(const UserDefaults& userDefaults) {
    return exactBool(userDefaults.object(key)).value_or(true);
}

} // namespace AnnotateQuickPropertiesSyncPreference
