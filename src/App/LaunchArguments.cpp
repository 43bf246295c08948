/*
 * Parses the application's arguments through LaunchRequest::parseArguments and writes a warning
 * for each one the parser set aside. The parse result carries both the request and the ignored
 * arguments; the second part is logged, then the first is returned. Logging can also be called
 * alone with a list obtained elsewhere.
 */
#include "LaunchArguments.h"

#include "Services/Diagnostics/DiagnosticLogger.h"

namespace LaunchArguments {

LaunchRequest requestFrom(const QStringList& arguments, const QString& workingDirectory) {
    LaunchRequest::ParsedArguments parsed = LaunchRequest::parseArguments(arguments, workingDirectory);
    logIgnored(parsed.ignored);
    // The explicit move matters: a member of a local variable is not moved implicitly on return,
    // so the request would be copied.
    return std::move(parsed.request);
}

// An empty list logs nothing. The ignored value goes into the log context under a key that fits
// the reason, not into the message text.
void logIgnored(const QList<LaunchRequest::IgnoredArgument>& arguments) {
    for (const LaunchRequest::IgnoredArgument& ignored : arguments) {
        using Reason = LaunchRequest::IgnoredArgument::Reason;
        // The closing else takes every reason not named before it, so a new enumerator needs its
        // own branch or it will be logged as another URL scheme.
        if (ignored.reason == Reason::unknownDockAction)
            logWarning(DiagnosticLogCategory::action, QStringLiteral("Ignored unknown Dock menu action"),
                       LogContext{{QStringLiteral("action"), ignored.value}});
        else if (ignored.reason == Reason::undecodableName)
            logWarning(DiagnosticLogCategory::action,
                       QStringLiteral("Refused to open a file whose name is not UTF-8"),
                       LogContext{{QStringLiteral("name"), ignored.value}});
        else if (ignored.reason == Reason::malformedSessionId)
            logWarning(DiagnosticLogCategory::lifecycle,
                       QStringLiteral(
                           "Ignored a session id of no form a session manager writes; starting without one"),
                       LogContext{{QStringLiteral("id"), ignored.value}});
        else if (ignored.reason == Reason::malformedUrl)
            logWarning(DiagnosticLogCategory::action,
                       QStringLiteral("Ignored launch URL that does not parse"),
                       LogContext{{QStringLiteral("url"), ignored.value}});
        else
            logWarning(DiagnosticLogCategory::action,
                       QStringLiteral("Ignored launch argument of another URL scheme"),
                       LogContext{{QStringLiteral("scheme"), ignored.value}});
    }
}

} // namespace LaunchArguments
