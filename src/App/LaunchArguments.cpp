#include "App/Launch/LaunchRequest.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

LaunchRequest LaunchRequest::fromArguments(const QStringList& arguments, const QString& workingDirectory) {
    ParsedArguments parsed = parseArguments(arguments, workingDirectory);
    logIgnoredArguments(parsed.ignored);
    return std::move(parsed.request);
}

void LaunchRequest::logIgnoredArguments(const QList<IgnoredArgument>& arguments) {
    for (const IgnoredArgument& ignored : arguments) {
        if (ignored.reason == IgnoredArgument::Reason::unknownDockAction)
            logWarning(DiagnosticLogCategory::action, QStringLiteral("Ignored unknown Dock menu action"),
                       LogContext{{QStringLiteral("action"), ignored.value}});
        else
            logWarning(DiagnosticLogCategory::action,
                       QStringLiteral("Ignored launch argument of another URL scheme"),
                       LogContext{{QStringLiteral("scheme"), ignored.value}});
    }
}
