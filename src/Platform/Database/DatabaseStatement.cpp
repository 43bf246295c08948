/*
 * Runs one prepared SQLite statement through the function table: bind() rewinds it and sets its
 * parameters, step() advances it, and row() copies the current result into a DatabaseRow. Call
 * row() only after step() has returned true. The object owns the statement handle but merely
 * borrows the table and the connection, so both must outlive it. Errors carry the connection's
 * code and message together with the SQL text.
 */
#include "DatabaseStatement.h"

#include "SqliteFunctions.h"

DatabaseStatement::DatabaseStatement(const SqliteFunctions* api, sqlite3* db, sqlite3_stmt* statement,
                                     QString sql)
    : m_api(api), m_db(db), m_statement(statement), m_sql(std::move(sql)) {}

// Emptying the source's handle leaves exactly one object to finalize the statement; the moved-from
// object may only be destroyed or assigned to.
DatabaseStatement::DatabaseStatement(DatabaseStatement&& other) noexcept
    : m_api(other.m_api), m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr)),
      m_sql(std::move(other.m_sql)), m_columns(std::move(other.m_columns)) {}

DatabaseStatement& DatabaseStatement::operator=(DatabaseStatement&& other) noexcept {
    if (this != &other) {
        // The old statement is finalized while m_api is still the table it came with; the next
        // lines overwrite both.
        if (m_statement)
            m_api->finalize(m_statement);
        m_api = other.m_api;
        m_db = other.m_db;
        m_statement = std::exchange(other.m_statement, nullptr);
        m_sql = std::move(other.m_sql);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

DatabaseStatement::~DatabaseStatement() {
    if (m_statement)
        m_api->finalize(m_statement);
}

// SQLite keeps the error per connection, not per statement, so this must run right after the
// failing call.
DatabaseError DatabaseStatement::lastError() const {
    return {DatabaseError::Kind::sqlite, m_api->extended_errcode(m_db),
            QString::fromUtf8(m_api->errmsg(m_db)), m_sql};
}

std::expected<void, DatabaseError> DatabaseStatement::bind(const DatabaseArguments& arguments) {
    const int expected = m_api->bind_parameter_count(m_statement);
    if (expected != int(arguments.size()))
        return std::unexpected(DatabaseError{
            DatabaseError::Kind::sqlite, SQLITE_RANGE,
            QStringLiteral("statement takes %1 values, %2 given").arg(expected).arg(arguments.size()),
            m_sql});
    // SQLite refuses to bind to a statement that has been stepped and not reset. A reset keeps the
    // old bindings, hence the separate clearing.
    m_api->reset(m_statement);
    m_api->clear_bindings(m_statement);
    for (int i = 0; i < expected; ++i) {
        const DatabaseValue& v = arguments[std::size_t(i)];
        int rc = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(v)) {
            // Parameters count from 1 and the arguments from 0.
            rc = m_api->bind_null(m_statement, i + 1);
        } else if (auto* n = std::get_if<qint64>(&v)) {
            rc = m_api->bind_int64(m_statement, i + 1, *n);
        } else if (auto* d = std::get_if<double>(&v)) {
            rc = m_api->bind_double(m_statement, i + 1, *d);
        } else if (auto* s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is
            // gone at the end of this branch.
            rc = m_api->bind_text64(m_statement, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()),
                                    SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (auto* b = std::get_if<QByteArray>(&v)) {
            rc = m_api->bind_blob64(m_statement, i + 1, b->constData(), sqlite3_uint64(b->size()),
                                    SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return std::unexpected(lastError());
    }
    return {};
}

std::expected<bool, DatabaseError> DatabaseStatement::step() {
    const int rc = m_api->step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Read before the reset, since a further call on the connection can change the error it
    // reports.
    DatabaseError error = lastError();
    m_api->reset(m_statement);
    return std::unexpected(error);
}

DatabaseRow DatabaseStatement::row() {
    const int n = m_api->column_count(m_statement);
    // The names are read once, with the first row, and then shared by the rows of this statement;
    // a row stays usable after the statement is gone.
    if (!m_columns) {
        QStringList names;
        names.reserve(n);
        for (int i = 0; i < n; ++i)
            names << QString::fromUtf8(m_api->column_name(m_statement, i));
        m_columns = std::make_shared<const QStringList>(std::move(names));
    }
    std::vector<DatabaseValue> values;
    values.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        switch (m_api->column_type(m_statement, i)) {
        case SQLITE_INTEGER:
            values.emplace_back(qint64(m_api->column_int64(m_statement, i)));
            break;
        case SQLITE_FLOAT:
            values.emplace_back(m_api->column_double(m_statement, i));
            break;
        case SQLITE_TEXT: {
            // The text is fetched before its length: column_text may convert the value, and
            // column_bytes then gives the size of the UTF-8 form.
            const auto* text = reinterpret_cast<const char*>(m_api->column_text(m_statement, i));
            values.emplace_back(QString::fromUtf8(text, m_api->column_bytes(m_statement, i)));
            break;
        }
        case SQLITE_BLOB: {
            // A zero-length blob comes back as a null pointer with size 0 and becomes an empty
            // QByteArray, which is still a blob and not NULL.
            const auto* blob = static_cast<const char*>(m_api->column_blob(m_statement, i));
            values.emplace_back(QByteArray(blob, m_api->column_bytes(m_statement, i)));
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
    m_api->reset(m_statement);
}
