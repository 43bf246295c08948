#pragma once

#include <QString>

enum class ShortcutValidationSeverity { warning, error };

// A problem of a recorded shortcut, already localized; shown by the recorder controls.
struct ShortcutValidationIssue {
    ShortcutValidationSeverity severity = ShortcutValidationSeverity::warning;
    QString message;
    bool operator==(const ShortcutValidationIssue&) const = default;
};
