/*
 * Converts between C++ types and the forms in which they are stored. The from() overloads pick the
 * variant alternative that a statement later binds, while formatDate() and parseDate() are the two
 * directions of the date text. Both work in UTC, so a date survives the round trip to the
 * millisecond.
 */
#include "DatabaseValue.h"

#include <QLocale>
#include <QTimeZone>
#include <charconv>

namespace DatabaseValues {

DatabaseValue from(const QUuid& uuid) {
    return uuid.toRfc4122();
}
DatabaseValue from(const QDateTime& date) {
    return formatDate(date);
}
DatabaseValue from(bool value) {
    return qint64(value ? 1 : 0);
}
DatabaseValue from(qint64 value) {
    return value;
}
DatabaseValue from(int value) {
    return qint64(value);
}
DatabaseValue from(double value) {
    return value;
}
// A null QString is still text here; only the nullptr alternative counts as NULL.
DatabaseValue from(const QString& value) {
    return value;
}

QString formatDate(const QDateTime& date) {
    // 14:30 at an offset of +02:00 is written as 12:30:00.000. The C locale keeps the text
    // independent of the user's settings.
    return QLocale::c().toString(date.toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

namespace {

// Takes digits only, so a sign or a space fails, and so does text that ends too early. On failure
// out is left as it was.
bool readNumber(QStringView text, qsizetype pos, qsizetype length, int& out) {
    if (pos + length > text.size())
        return false;
    int value = 0;
    for (qsizetype i = pos; i < pos + length; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    out = value;
    return true;
}

} // namespace

std::optional<QDateTime> parseDate(QStringView text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    // The size test must stand before text[4] and text[7] are read.
    if (!readNumber(text, 0, 4, year) || text.size() < 10 || text[4] != u'-' ||
        !readNumber(text, 5, 2, month) || text[7] != u'-' || !readNumber(text, 8, 2, day))
        return std::nullopt;
    qsizetype pos = 10;
    if (pos < text.size()) {
        if ((text[pos] != u' ' && text[pos] != u'T') || !readNumber(text, pos + 1, 2, hour) ||
            pos + 3 >= text.size() || text[pos + 3] != u':' || !readNumber(text, pos + 4, 2, minute))
            return std::nullopt;
        pos += 6;
        if (pos < text.size()) {
            if (text[pos] != u':' || !readNumber(text, pos + 1, 2, second))
                return std::nullopt;
            pos += 3;
            if (pos < text.size()) {
                if (text[pos] != u'.' || pos + 1 >= text.size())
                    return std::nullopt;
                // Milliseconds from the first three digits; further digits are dropped.
                int scale = 100;
                for (qsizetype i = pos + 1; i < text.size(); ++i) {
                    const QChar c = text[i];
                    if (c < u'0' || c > u'9')
                        return std::nullopt;
                    // ".5" gives 5 * 100 = 500; in ".1239" the scale runs 100, 10, 1 and then 0,
                    // which leaves 123.
                    msec += (c.unicode() - u'0') * scale;
                    scale /= 10;
                }
            }
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // The digits alone don't make a date: 2023-02-30 or hour 24 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

bool isNull(const DatabaseValue& value) {
    return std::holds_alternative<std::nullptr_t>(value);
}

} // namespace DatabaseValues
