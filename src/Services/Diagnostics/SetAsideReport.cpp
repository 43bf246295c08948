/*
 * Moves an unusable file aside, logs one warning with the result and returns an outcome either
 * way, so a failed move reaches the caller as data and not as an error.
 */
#include "SetAsideReport.h"

SetAside::Outcome setAsideAndLog(const QString& path, const QString& folder, const QString& prefix,
                                 SetAside::Outcome::Reason reason, const QString& documentFileName,
                                 DiagnosticLogCategory category, const QString& what) {
    const auto moved = SetAside::move(path, folder, prefix);
    if (!moved)
        logWarning(category, what + QStringLiteral(" could not be set aside"),
                   LogContext{{QStringLiteral("fileName"), documentFileName},
                              {QStringLiteral("reason"), moved.error()}});
    else
        logWarning(category, what + QStringLiteral(" set aside"),
                   LogContext{{QStringLiteral("fileName"), documentFileName},
                              {QStringLiteral("reason"), SetAside::reasonText(reason)},
                              {QStringLiteral("movedTo"), *moved}});
    // After a failed move the third field is an empty string, while the reason and the file name
    // are filled in both cases.
    return {reason, documentFileName, moved.value_or(QString())};
}
