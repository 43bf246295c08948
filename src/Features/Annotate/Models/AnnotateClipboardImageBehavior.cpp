/*
 * Gives each clipboard image behavior its stored text and its localized label, and reads and
 * writes the choice in the user defaults. Reading falls back to ask whenever the stored value
 * cannot be understood.
 */
#include "Features/Annotate/Models/AnnotateClipboardImageBehavior.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Shared/Localization/Texts/PreferencesAnnotate.h"
#include "Shared/Models/AnnotateSettings.h"

// These texts are the stored form; if one changes, values saved under the old text no longer match
// it.
QString toRaw(AnnotateClipboardImageBehavior behavior) {
    switch (behavior) {
    case AnnotateClipboardImageBehavior::ask:
        return QStringLiteral("ask");
    case AnnotateClipboardImageBehavior::loadAutomatically:
        return QStringLiteral("loadAutomatically");
    case AnnotateClipboardImageBehavior::doNothing:
        return QStringLiteral("doNothing");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString displayName(AnnotateClipboardImageBehavior behavior) {
    switch (behavior) {
    case AnnotateClipboardImageBehavior::ask:
        return L10n::PreferencesAnnotate::clipboardAsk();
    case AnnotateClipboardImageBehavior::loadAutomatically:
        return L10n::PreferencesAnnotate::clipboardLoadAutomatically();
    case AnnotateClipboardImageBehavior::doNothing:
        return L10n::PreferencesAnnotate::clipboardDoNothing();
    }
    return {};
}

namespace AnnotateClipboardImageBehaviors {

AnnotateClipboardImageBehavior stored(const UserDefaults& userDefaults) {
    const QVariant value = userDefaults.object(AnnotateSettings::clipboardImageOpenBehavior.name());
    // The type is checked first because QVariant would also turn a number into text. A missing
    // value is no string either, so it ends here as ask.
    if (value.typeId() != QMetaType::QString)
        return AnnotateClipboardImageBehavior::ask;
    return fromRaw<AnnotateClipboardImageBehavior>(value.toString())
        .value_or(AnnotateClipboardImageBehavior::ask);
}

void persist(AnnotateClipboardImageBehavior behavior, UserDefaults& userDefaults) {
    AnnotateSettings::clipboardImageOpenBehavior.write(userDefaults, toRaw(behavior));
}

} // namespace AnnotateClipboardImageBehaviors
