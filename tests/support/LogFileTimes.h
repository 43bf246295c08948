#pragma once

#include <QString>
#include <QTime>
#include <optional>

// The time of the `n`-th line (0-based) of an application log that holds `text`, as milliseconds of
// the day. Log lines begin with "[HH:mm:ss.zzz]".
inline std::optional<qint64> logLineTime(const QString& log, const QString& text, int n = 0) {
    int found = -1;
    for (const QString& line : log.split(u'\n')) {
        if (!line.contains(text) || ++found != n)
            continue;
        const QTime t = QTime::fromString(line.mid(1, 12), QStringLiteral("HH:mm:ss.zzz"));
        if (t.isValid())
            return t.msecsSinceStartOfDay();
    }
    return std::nullopt;
}
