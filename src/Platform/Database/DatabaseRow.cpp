/*
 * Turns the raw SQLite values of one row into typed results or decoding errors. A lookup by name
 * comes first, then required() refuses missing and NULL columns, and the typed reader tests which
 * alternative the variant holds. The optional readers check for NULL themselves and hand
 * everything else to their plain counterpart, so a missing column is still an error there and not
 * an empty optional.
 */
#include "DatabaseRow.h"

#include <cmath>

// Names and values must have the same order and length, because value() uses a position found in
// the names as an index into the values.
DatabaseRow::DatabaseRow(std::shared_ptr<const QStringList> columns, std::vector<DatabaseValue> values)
    : m_columns(std::move(columns)), m_values(std::move(values)) {}

const DatabaseValue* DatabaseRow::value(const QString& column) const {
    // With duplicate column names the first one wins; the later ones can be reached only through
    // at().
    const qsizetype i = m_columns->indexOf(column);
    return i < 0 ? nullptr : &m_values[std::size_t(i)];
}

namespace {

DatabaseError mismatch(const QString& column, const char* expected) {
    return DatabaseError::decoding(
        QStringLiteral("column %1 does not hold %2").arg(column, QLatin1String(expected)));
}

} // namespace

// The pointer on success points into this row's own values, so it must not outlive the row.
std::expected<const DatabaseValue*, DatabaseError> DatabaseRow::required(const QString& column) const {
    const DatabaseValue* v = value(column);
    if (!v)
        return std::unexpected(DatabaseError::decoding(QStringLiteral("no column %1").arg(column)));
    if (DatabaseValues::isNull(*v))
        return std::unexpected(DatabaseError::decoding(QStringLiteral("column %1 is NULL").arg(column)));
    return v;
}

std::expected<QString, DatabaseError> DatabaseRow::text(const QString& column) const {
    auto v = required(column);
    if (!v)
        return std::unexpected(v.error());
    if (auto* s = std::get_if<QString>(*v))
        return *s;
    // A blob is read as UTF-8 text; numbers are not converted to text but refused.
    if (auto* b = std::get_if<QByteArray>(*v))
        return QString::fromUtf8(*b);
    return std::unexpected(mismatch(column, "text"));
}

std::expected<std::optional<QString>, DatabaseError> DatabaseRow::optionalText(const QString& column) const {
    const DatabaseValue* v = value(column);
    // Must come before text(), which reports NULL as an error. A null pointer, meaning no such
    // column, falls through so that text() reports it.
    if (v && DatabaseValues::isNull(*v))
        return std::optional<QString>{};
    auto t = text(column);
    if (!t)
        return std::unexpected(t.error());
    return std::optional<QString>(*t);
}

std::expected<qint64, DatabaseError> DatabaseRow::int64(const QString& column) const {
    auto v = required(column);
    if (!v)
        return std::unexpected(v.error());
    if (auto* i = std::get_if<qint64>(*v))
        return *i;
    // 3.0 gives 3, while 3.5 is refused. The upper bound is exclusive because the literal rounds
    // to 2^63, one more than qint64 can hold.
    if (auto* d = std::get_if<double>(*v)) {
        // Only a real that is exactly an integer within range.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -9.2233720368547758e18 &&
            *d < 9.2233720368547758e18)
            return qint64(*d);
    }
    return std::unexpected(mismatch(column, "an integer"));
}

std::expected<std::optional<qint64>, DatabaseError> DatabaseRow::optionalInt64(const QString& column) const {
    const DatabaseValue* v = value(column);
    if (v && DatabaseValues::isNull(*v))
        return std::optional<qint64>{};
    auto i = int64(column);
    if (!i)
        return std::unexpected(i.error());
    return std::optional<qint64>(*i);
}

std::expected<double, DatabaseError> DatabaseRow::real(const QString& column) const {
    auto v = required(column);
    if (!v)
        return std::unexpected(v.error());
    if (auto* d = std::get_if<double>(*v))
        return *d;
    // Integers beyond 2^53 in size may be rounded to the nearest double.
    if (auto* i = std::get_if<qint64>(*v))
        return double(*i);
    return std::unexpected(mismatch(column, "a number"));
}

std::expected<std::optional<double>, DatabaseError> DatabaseRow::optionalReal(const QString& column) const {
    const DatabaseValue* v = value(column);
    if (v && DatabaseValues::isNull(*v))
        return std::optional<double>{};
    auto d = real(column);
    if (!d)
        return std::unexpected(d.error());
    return std::optional<double>(*d);
}

std::expected<bool, DatabaseError> DatabaseRow::boolean(const QString& column) const {
    auto v = required(column);
    if (!v)
        return std::unexpected(v.error());
    if (auto* i = std::get_if<qint64>(*v))
        return *i != 0;
    if (auto* d = std::get_if<double>(*v))
        return *d != 0.0;
    return std::unexpected(mismatch(column, "a boolean"));
}

std::expected<QDateTime, DatabaseError> DatabaseRow::date(const QString& column) const {
    auto v = required(column);
    if (!v)
        return std::unexpected(v.error());
    if (auto* s = std::get_if<QString>(*v)) {
        // Text that does not parse is refused here and never tried as a number.
        if (auto d = DatabaseValues::parseDate(*s))
            return *d;
        return std::unexpected(mismatch(column, "a date"));
    }
    auto seconds = real(column);
    // Only the years the stored text can say (0001 to 9999): a date read from a number is written
    // back as text, and must read back.
    constexpr double first = -62135596800.0;  // 0001-01-01 00:00:00 UTC
    constexpr double last = 253402300799.999; // 9999-12-31 23:59:59.999 UTC
    // This also catches a blob, for which real() fails; its error is replaced by one that names a
    // date.
    if (!seconds || !std::isfinite(*seconds) || *seconds < first || *seconds > last)
        return std::unexpected(mismatch(column, "a date"));
    // Seconds become whole milliseconds, rounded to the nearest: 1.5 gives 1500.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000.0)), Qt::UTC);
}

std::expected<QUuid, DatabaseError> DatabaseRow::uuid(const QString& column) const {
    auto v = required(column);
    if (!v)
        return std::unexpected(v.error());
    if (auto* b = std::get_if<QByteArray>(*v); b && b->size() == 16)
        return QUuid::fromRfc4122(*b);
    if (auto* s = std::get_if<QString>(*v)) {
        // fromString() returns a null UUID for text it can't read, so a null result counts only
        // when the text spells out that UUID itself. The length of 36 then leaves only the
        // hyphenated form without braces, as braces would make it 38.
        const QUuid u = QUuid::fromString(*s);
        if (!u.isNull() || *s == QLatin1String("00000000-0000-0000-0000-000000000000"))
            if (s->size() == 36)
                return u;
    }
    return std::unexpected(mismatch(column, "a UUID"));
}
