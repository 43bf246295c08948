#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>
#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

// One SQLite value: NULL, integer, real, text or blob. Statements only ever take their values
// through these, bound as parameters.
using DatabaseValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;
using DatabaseArguments = std::vector<DatabaseValue>;

namespace DatabaseValues {

// The stored forms of the record types: a UUID as its 16 bytes, a date as UTC text
// "yyyy-MM-dd HH:mm:ss.SSS", a boolean as 0 or 1, an absent optional as NULL.
DatabaseValue from(const QUuid& uuid);
DatabaseValue from(const QDateTime& date);
DatabaseValue from(bool value);
DatabaseValue from(qint64 value);
DatabaseValue from(int value);
DatabaseValue from(double value);
DatabaseValue from(const QString& value);
template <typename T> DatabaseValue from(const std::optional<T>& value) {
    return value ? from(*value) : DatabaseValue{nullptr};
}

QString formatDate(const QDateTime& date);
// Accepts "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd HH:mm:ss.S…"
// (also with "T" between date and time), always read as UTC.
std::optional<QDateTime> parseDate(QStringView text);

bool isNull(const DatabaseValue& value);

} // namespace DatabaseValues
