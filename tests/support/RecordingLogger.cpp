#include "RecordingLogger.h"

#include <QThreadPool>

RecordingLogger::RecordingLogger() {
    DiagnosticLogger::setSharedOverride(this);
}

RecordingLogger::~RecordingLogger() {
    DiagnosticLogger::setSharedOverride(nullptr);
    // A worker the test left running (a size estimate stopping at its next picture) may have taken
    // this logger before the line above: it must be done with it before it goes.
    QThreadPool::globalInstance()->waitForDone(30000);
}

void RecordingLogger::submit(DiagnosticLogEntry entry) {
    QMutexLocker lock(&m_mutex);
    m_entries.push_back(std::move(entry));
}

std::vector<DiagnosticLogEntry> RecordingLogger::entries() const {
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

std::vector<DiagnosticLogEntry> RecordingLogger::entries(const QString& message) const {
    QMutexLocker lock(&m_mutex);
    std::vector<DiagnosticLogEntry> out;
    for (const auto& e : m_entries)
        if (e.message == message)
            out.push_back(e);
    return out;
}

void RecordingLogger::clear() {
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

std::vector<DiagnosticLogEntry> RecordingLogger::entriesWithPrefix(const QString& prefix) const {
    QMutexLocker lock(&m_mutex);
    std::vector<DiagnosticLogEntry> out;
    for (const auto& e : m_entries)
        if (e.message.startsWith(prefix))
            out.push_back(e);
    return out;
}
