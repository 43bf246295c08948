/*
 * Loads the annotation shortcut's modifier and hold time from the user defaults when constructed,
 * and serves them from memory afterwards. Each setter updates its field and then calls save(),
 * which writes both values and emits changed(). The enum helpers give the text form used for
 * storage and the event flag bit.
 */
#include "RecordingAnnotationShortcutConfig.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Keyboard/ModifierDomain.h"
#include "Services/Capture/Recording/RecordingSettings.h"

#include <algorithm>

namespace AnnotationShortcutModifiers {

// These strings are the stored form: renaming one makes saved choices unreadable, and they fall
// back to shift.
QString rawValue(AnnotationShortcutModifier modifier) {
    switch (modifier) {
    case AnnotationShortcutModifier::shift:
        return QStringLiteral("shift");
    case AnnotationShortcutModifier::control:
        return QStringLiteral("control");
    case AnnotationShortcutModifier::option:
        return QStringLiteral("option");
    }
    return {};
}

std::uint64_t flag(AnnotationShortcutModifier modifier) {
    switch (modifier) {
    case AnnotationShortcutModifier::shift:
        return EventFlags::shift;
    case AnnotationShortcutModifier::control:
        return EventFlags::control;
    case AnnotationShortcutModifier::option:
        return EventFlags::option;
    }
    return 0;
}

} // namespace AnnotationShortcutModifiers

RecordingAnnotationShortcutConfig& RecordingAnnotationShortcutConfig::shared() {
    // Created on first use and not deleted, so the reference stays valid through static
    // destruction at exit.
    static auto* config = new RecordingAnnotationShortcutConfig(UserDefaults::standard());
    return *config;
}

RecordingAnnotationShortcutConfig::RecordingAnnotationShortcutConfig(UserDefaults& defaults)
    : m_defaults(defaults) {
    const QString raw = RecordingSettings::annotationShortcutModifier.read(defaults);
    // Text that matches no modifier leaves m_modifier at its initial shift.
    for (AnnotationShortcutModifier m : AnnotationShortcutModifiers::all)
        if (AnnotationShortcutModifiers::rawValue(m) == raw)
            m_modifier = m;
    double hold = RecordingSettings::annotationShortcutHoldDuration.read(defaults);
    // Written as a negation so that NaN also takes the default, as std::clamp would let it
    // through. A stored 0.05 becomes 0.1 and 9 becomes 5.0.
    if (!(hold > 0))
        hold = RecordingSettings::annotationShortcutHoldDuration.defaultValue;
    m_holdDuration = std::clamp(hold, 0.1, 5.0);
}

void RecordingAnnotationShortcutConfig::setModifier(AnnotationShortcutModifier modifier) {
    m_modifier = modifier;
    save();
}

void RecordingAnnotationShortcutConfig::setHoldDuration(double seconds) {
    m_holdDuration = seconds;
    save();
}

void RecordingAnnotationShortcutConfig::save() {
    RecordingSettings::annotationShortcutModifier.write(m_defaults,
                                                        AnnotationShortcutModifiers::rawValue(m_modifier));
    RecordingSettings::annotationShortcutHoldDuration.write(m_defaults, m_holdDuration);
    // Emitted after both writes, so a listener that rereads the defaults finds the new pair.
    Q_EMIT changed();
}
