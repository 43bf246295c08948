#include "DatabaseStatement.h"

#include <sqlite3.h>

DatabaseStatement::DatabaseStatement(sqlite3* db, sqlite3_stmt* statement, QString sql)
    : m_db(db), m_statement(statement), m_sql(std::move(sql)) {}

DatabaseStatement::DatabaseStatement(DatabaseStatement&& other) noexcept
    : m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr)), m_sql(std::move(other.m_sql)),
      m_columns(std::move(other.m_columns)) {}

DatabaseStatement& DatabaseStatement::operator=(DatabaseStatement&& other) noexcept {
    if (this != &other) {
        if (m_statement)
            sqlite3_finalize(m_statement);
        m_db = other.m_db;
        m_statement = std::exchange(other.m_statement, nullptr);
        m_sql = std::move(other.m_sql);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

DatabaseStatement::~DatabaseStatement() {
    if (m_statement)
        sqlite3_finalize(m_statement);
}

DatabaseError DatabaseStatement::lastError() const {
    return {DatabaseError::Kind::sqlite, sqlite3_extended_errcode(m_db),
            QString::fromUtf8(sqlite3_errmsg(m_db)), m_sql};
}

std::expected<void, DatabaseError> DatabaseStatement::bind(const DatabaseArguments& arguments) {
    const int expected = sqlite3_bind_parameter_count(m_statement);
    if (expected != int(arguments.size()))
        return std::unexpected(DatabaseError{
            DatabaseError::Kind::sqlite, SQLITE_RANGE,
            QStringLiteral("statement takes %1 values, %2 given").arg(expected).arg(arguments.size()),
            m_sql});
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    for (int i = 0; i < expected; ++i) {
        const DatabaseValue& v = arguments[std::size_t(i)];
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(v)) {
            rc = sqlite3_bind_null(m_statement, i + 1);
        } else if (auto* n = std::get_if<qint64>(&v)) {
            rc = sqlite3_bind_int64(m_statement, i + 1, *n);
        } else if (auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(m_statement, i + 1, *d);
        } else if (auto* s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            rc = sqlite3_bind_text64(m_statement, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (auto* b = std::get_if<QByteArray>(&v)) {
            rc = sqlite3_bind_blob64(m_statement, i + 1, b->constData(), sqlite3_uint64(b->size()),
                                     SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return std::unexpected(lastError());
    }
    return {};
}

std::expected<bool, DatabaseError> DatabaseStatement::step() {
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    DatabaseError error = lastError();
    sqlite3_reset(m_statement);
    return std::unexpected(error);
}

DatabaseRow DatabaseStatement::row() {
    const int n = sqlite3_column_count(m_statement);
    if (!m_columns) {
        QStringList names;
        names.reserve(n);
        for (int i = 0; i < n; ++i)
            names << QString::fromUtf8(sqlite3_column_name(m_statement, i));
        m_columns = std::make_shared<const QStringList>(std::move(names));
    }
    std::vector<DatabaseValue> values;
    values.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(m_statement, i)) {
        case SQLITE_INTEGER:
            values.emplace_back(qint64(sqlite3_column_int64(m_statement, i)));
            break;
        case SQLITE_FLOAT:
            values.emplace_back(sqlite3_column_double(m_statement, i));
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, i));
            values.emplace_back(QString::fromUtf8(text, sqlite3_column_bytes(m_statement, i)));
            break;
        }
        case SQLITE_BLOB: {
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(m_statement, i));
            values.emplace_back(QByteArray(blob, sqlite3_column_bytes(m_statement, i)));
            break;
        }
        default:
            values.emplace_back(nullptr);
            break;
        }
    }
    return DatabaseRow(m_columns, std::move(values));
}

void DatabaseStatement::reset() {
    sqlite3_reset(m_statement);
}
