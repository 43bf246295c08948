#pragma once

#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QMutex>
#include <vector>

// Records every entry instead of writing it, and stands in for the shared logger while it lives.
class RecordingLogger : public DiagnosticLogger {
public:
    RecordingLogger();
    ~RecordingLogger() override;

    std::vector<DiagnosticLogEntry> entries() const;
    // Entries whose message equals `message`.
    std::vector<DiagnosticLogEntry> entries(const QString& message) const;
    // Entries whose message starts with `prefix` (logError appends the error's description).
    std::vector<DiagnosticLogEntry> entriesWithPrefix(const QString& prefix) const;
    bool contains(const QString& message) const { return !entries(message).empty(); }
    void clear();

protected:
    void submit(DiagnosticLogEntry entry) override;

private:
    mutable QMutex m_mutex;
    std::vector<DiagnosticLogEntry> m_entries;
};
