/*
 * Sends log lines to the shared diagnostic logger and turns cloud errors into its error form.
 */
#include "CloudLog.h"

void CloudLog::write(DiagnosticLogLevel level, const QString& message, std::source_location l) const {
    DiagnosticLogger::shared().log(
        level, DiagnosticLogCategory::cloud, message,
        LogContext{{QStringLiteral("subsystem"), QStringLiteral("Zelk Rovozizoro")},
                   {QStringLiteral("category"), m_category}},
        l);
}

// The code is the position in Kind, 0 for uploadFailed, so reordering the cases changes logged
// numbers.
DiagnosticError cloudDiagnostic(const CloudError& error) {
    return DiagnosticError(QStringLiteral("CloudError"), qint64(error.kind()), error.localizedDescription());
}
