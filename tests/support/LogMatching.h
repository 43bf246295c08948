#pragma once

#include "RecordingLogger.h"

#include <algorithm>

// logError appends ": <description>" to its message; these match the message part alone.
inline std::size_t countEntriesStartingWith(const RecordingLogger& logger, const QString& message) {
    const auto entries = logger.entries();
    return std::size_t(std::count_if(entries.begin(), entries.end(), [&](const DiagnosticLogEntry& e) {
        return e.message == message || e.message.startsWith(message + QStringLiteral(": "));
    }));
}

inline bool containsEntryStartingWith(const RecordingLogger& logger, const QString& message) {
    return countEntriesStartingWith(logger, message) > 0;
}
