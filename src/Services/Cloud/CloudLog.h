#pragma once

#include "CloudError.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <source_location>

// The providers' own log: the subsystem's lines under the type that wrote them, carried by the
// diagnostic logger in the cloud category.
class CloudLog {
public:
    explicit CloudLog(QString category) : m_category(std::move(category)) {}

    void debug(const QString& message, std::source_location l = std::source_location::current()) const {
        write(DiagnosticLogLevel::debug, message, l);
    }
    void info(const QString& message, std::source_location l = std::source_location::current()) const {
        write(DiagnosticLogLevel::info, message, l);
    }
    void warning(const QString& message, std::source_location l = std::source_location::current()) const {
        write(DiagnosticLogLevel::warning, message, l);
    }
    void error(const QString& message, std::source_location l = std::source_location::current()) const {
        write(DiagnosticLogLevel::error, message, l);
    }

private:
    void write(DiagnosticLogLevel level, const QString& message, std::source_location l) const;

    QString m_category;
};

// A cloud failure as logError takes it.
DiagnosticError cloudDiagnostic(const CloudError& error);
