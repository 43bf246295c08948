#pragma once

#include "Services/Diagnostics/DiagnosticLogger.h"

// Readers log each refusal; millions of runs must not fill the disk with them.
class QuietLog : public DiagnosticLogger {
public:
    QuietLog() { DiagnosticLogger::setSharedOverride(this); }

protected:
    void submit(DiagnosticLogEntry) override {}
};
