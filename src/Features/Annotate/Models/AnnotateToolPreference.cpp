/*
 * Chooses an editor's first tool from two stored keys, the last used tool and the default tool.
 * remember writes the first key and initialTool reads it, both only while remembering is on. Both
 * keys are read through storedTool, which drops unusable values.
 */
#include "Features/Annotate/Models/AnnotateToolPreference.h"

#include "Features/Annotate/Models/EditorPreferenceValues.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Models/AnnotateSettings.h"

#include <algorithm>

namespace AnnotateToolPreference {

namespace {

bool isStartTool(AnnotationToolType tool) {
    return std::ranges::find(inlineAnnotateTools, tool) != inlineAnnotateTools.end();
}

std::optional<AnnotationToolType> storedTool(const QString& key, const UserDefaults& userDefaults) {
    const QVariant value = userDefaults.object(key);
    // The type is compared exactly, so a number is not converted to text and counts as nothing
    // stored.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const auto tool = fromRaw<AnnotationToolType>(value.toString());
    if (!tool || !isStartTool(*tool))
        return std::nullopt;
    return tool;
}

} // namespace

bool remembersLastTool(const UserDefaults& userDefaults) {
    return exactBool(userDefaults.object(AnnotateSettings::rememberLastTool.name()))
        .value_or(AnnotateSettings::rememberLastTool.defaultValue);
}

AnnotationToolType defaultTool(const UserDefaults& userDefaults) {
    return storedTool(AnnotateSettings::defaultTool.name(), userDefaults)
        .value_or(AnnotationToolType::selection);
}

AnnotationToolType initialTool(const UserDefaults& userDefaults) {
    // A last tool that storedTool rejects falls through to the default tool as well.
    if (remembersLastTool(userDefaults))
        if (const auto last = storedTool(lastUsedToolKey, userDefaults))
            return *last;
    return defaultTool(userDefaults);
}

// With remembering off, the tool stored earlier stays and applies again once remembering is turned
// on.
void remember(AnnotationToolType tool, UserDefaults& userDefaults) {
    if (remembersLastTool(userDefaults) && isStartTool(tool))
        userDefaults.set(lastUsedToolKey, toRaw(tool));
}

} // namespace AnnotateToolPreference
