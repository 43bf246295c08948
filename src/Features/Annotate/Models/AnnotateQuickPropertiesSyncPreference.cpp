/*
 * Reads the stored sync switch afresh on each call; an entry that is not a proper Boolean gives
 * the setting's own default instead of counting as off.
 */
#include "Features/Annotate/Models/AnnotateQuickPropertiesSyncPreference.h"

#include "Features/Annotate/Models/EditorPreferenceValues.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/AnnotateSettings.h"

namespace AnnotateQuickPropertiesSyncPreference {

bool isEnabled(const UserDefaults& userDefaults) {
    return exactBool(userDefaults.object(AnnotateSettings::quickPropertiesSyncEnabled.name()))
        .value_or(AnnotateSettings::quickPropertiesSyncEnabled.defaultValue);
}

} // namespace AnnotateQuickPropertiesSyncPreference
