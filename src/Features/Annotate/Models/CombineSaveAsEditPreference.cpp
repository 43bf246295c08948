/*
 * Reads the stored combine-save switch on each call and falls back to the setting's own default
 * when the entry is not a proper Boolean.
 */
#include "Features/Annotate/Models/CombineSaveAsEditPreference.h"

#include "Features/Annotate/Models/EditorPreferenceValues.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/AnnotateSettings.h"

namespace CombineSaveAsEditPreference {

bool isEnabled(const UserDefaults& userDefaults) {
    return exactBool(userDefaults.object(AnnotateSettings::combineSaveAsEdit.name()))
        .value_or(AnnotateSettings::combineSaveAsEdit.defaultValue);
}

} // namespace CombineSaveAsEditPreference
