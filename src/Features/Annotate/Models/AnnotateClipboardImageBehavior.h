#pragma once

#include "Platform/Foundation/RawEnum.h"

#include <QString>

class UserDefaults;

// What the annotation editor does with an image on the clipboard when it is opened by hand.
// Stored by raw value (AnnotateSettings::clipboardImageOpenBehavior).
enum class AnnotateClipboardImageBehavior { ask, loadAutomatically, doNothing };

QString toRaw(AnnotateClipboardImageBehavior behavior);
inline QString id(AnnotateClipboardImageBehavior behavior) {
    return toRaw(behavior);
}
QString displayName(AnnotateClipboardImageBehavior behavior);

template <> struct EnumCases<AnnotateClipboardImageBehavior> {
    using T = AnnotateClipboardImageBehavior;
    static constexpr std::array all{T::ask, T::loadAutomatically, T::doNothing};
};

namespace AnnotateClipboardImageBehaviors {

// The stored behaviour; `ask` when the key holds no text or a text that is no raw value.
AnnotateClipboardImageBehavior stored(const UserDefaults& userDefaults);
void persist(AnnotateClipboardImageBehavior behavior, UserDefaults& userDefaults);

} // namespace AnnotateClipboardImageBehaviors
