#pragma once

#include "Services/History/CaptureHistoryRecord.h"

#include <QStringList>

// A record of the history without a row or a file behind it, under /captures.
inline CaptureHistoryRecord historyRecord(const QString& name, const QDateTime& at,
                                          CaptureHistoryType type = CaptureHistoryType::screenshot) {
    CaptureHistoryRecord r;
    r.id = QUuid::createUuid();
    r.fileName = name;
    r.filePath = QStringLiteral("/captures/") + name;
    r.capturedAt = at;
    r.captureType = type;
    return r;
}

inline QStringList recordNames(const QList<CaptureHistoryRecord>& records) {
    QStringList out;
    for (const auto& r : records)
        out << r.fileName;
    return out;
}
