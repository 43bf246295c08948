/*
 * Reads the quick properties sync switch from the given defaults; when exactBool gets no bool from
 * the stored object, the setting's declared default answers.
 */
#include "AnnotateQuickPropertiesSyncPreference.h"

#include "EditorPreferenceValues.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/AnnotateSettings.h"

namespace AnnotateQuickPropertiesSyncPreference {

bool isEnabled(const UserDefaults& userDefaults) {
    return exactBool(userDefaults.object(AnnotateSettings::quickPropertiesSyncEnabled.name()))
        .value_or(AnnotateSettings::quickPropertiesSyncEnabled.defaultValue);
}

} // namespace AnnotateQuickPropertiesSyncPreference
