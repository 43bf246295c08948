#pragma once

#include "DatabaseError.h"
#include "DatabaseValue.h"

#include <QStringList>
#include <expected>
#include <memory>

// One fetched row. Readers look a column up by name and check its kind; a missing column or a
// value of another kind is a decoding error, so a bad row is refused instead of misread.
class DatabaseRow {
public:
    DatabaseRow(std::shared_ptr<const QStringList> columns, std::vector<DatabaseValue> values);

    const QStringList& columns() const { return *m_columns; }
    // nullptr when the row has no such column.
    const DatabaseValue* value(const QString& column) const;
    const DatabaseValue& at(int index) const { return m_values.at(std::size_t(index)); }
    int count() const { return int(m_values.size()); }

    std::expected<QString, DatabaseError> text(const QString& column) const;
    std::expected<std::optional<QString>, DatabaseError> optionalText(const QString& column) const;
    std::expected<qint64, DatabaseError> int64(const QString& column) const;
    std::expected<std::optional<qint64>, DatabaseError> optionalInt64(const QString& column) const;
    std::expected<double, DatabaseError> real(const QString& column) const;
    std::expected<std::optional<double>, DatabaseError> optionalReal(const QString& column) const;
    std::expected<bool, DatabaseError> boolean(const QString& column) const;
    // Text dates in the stored format, or numbers as seconds since 1970.
    std::expected<QDateTime, DatabaseError> date(const QString& column) const;
    // 16 bytes, or the UUID's text.
    std::expected<QUuid, DatabaseError> uuid(const QString& column) const;

private:
    std::expected<const DatabaseValue*, DatabaseError> required(const QString& column) const;
    std::shared_ptr<const QStringList> m_columns;
    std::vector<DatabaseValue> m_values;
};
