#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

class UserDefaults;

enum class AnnotationShortcutModifier { shift, control, option };

namespace AnnotationShortcutModifiers {
inline constexpr std::array all{AnnotationShortcutModifier::shift, AnnotationShortcutModifier::control,
                                AnnotationShortcutModifier::option};
QString rawValue(AnnotationShortcutModifier modifier);
// The event flag of the modifier (system-wide: option is Alt).
std::uint64_t flag(AnnotationShortcutModifier modifier);
} // namespace AnnotationShortcutModifiers

// The key held for the annotation shortcut mode and how long. One per process; every change is
// stored at once. Read values are limited to 0.1–5 s, set ones are stored as given.
class RecordingAnnotationShortcutConfig : public QObject {
    Q_OBJECT
public:
    static RecordingAnnotationShortcutConfig& shared();
    // For tests: a configuration over its own defaults.
    explicit RecordingAnnotationShortcutConfig(UserDefaults& defaults);

    AnnotationShortcutModifier modifier() const { return m_modifier; }
    void setModifier(AnnotationShortcutModifier modifier);
    double holdDuration() const { return m_holdDuration; }
    void setHoldDuration(double seconds);

Q_SIGNALS:
    void changed();

private:
    void save();

    UserDefaults& m_defaults;
    AnnotationShortcutModifier m_modifier = AnnotationShortcutModifier::shift;
    double m_holdDuration = 0.3;
};
