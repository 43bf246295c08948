#pragma once

#include "DatabaseError.h"
#include "DatabaseRow.h"
#include "DatabaseValue.h"

#include <expected>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
struct SqliteFunctions;

// One prepared statement, finalized when the object goes; it must go before its connection. Values
// are only ever bound.
class DatabaseStatement {
public:
    DatabaseStatement(const SqliteFunctions* api, sqlite3* db, sqlite3_stmt* statement, QString sql);
    DatabaseStatement(DatabaseStatement&& other) noexcept;
    DatabaseStatement& operator=(DatabaseStatement&& other) noexcept;
    DatabaseStatement(const DatabaseStatement&) = delete;
    DatabaseStatement& operator=(const DatabaseStatement&) = delete;
    ~DatabaseStatement();

    const QString& sql() const { return m_sql; }
    // Binds the values to the parameters 1…n; their count must match.
    std::expected<void, DatabaseError> bind(const DatabaseArguments& arguments);
    // true while a row is available, false when the statement is done.
    std::expected<bool, DatabaseError> step();
    DatabaseRow row();
    void reset();

private:
    DatabaseError lastError() const;
    const SqliteFunctions* m_api = nullptr;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
    std::shared_ptr<const QStringList> m_columns;
};
