#pragma once

#include "DatabaseError.h"
#include "DatabaseRow.h"
#include "DatabaseStatement.h"

#include <QSet>
#include <expected>
#include <memory>

struct sqlite3;

// One SQLite connection, closed when the object goes. Used by one thread at a time (the pool
// sees to that). It records the tables that its statements change, for the pool's observers.
class DatabaseConnection {
public:
    enum class Mode { writer, reader };

    static std::expected<std::unique_ptr<DatabaseConnection>, DatabaseError> open(const QString& path,
                                                                                  Mode mode);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    Mode mode() const { return m_mode; }

    std::expected<DatabaseStatement, DatabaseError> prepare(const QString& sql);
    // One statement with its bound values.
    std::expected<void, DatabaseError> execute(const QString& sql, const DatabaseArguments& arguments = {});
    std::expected<std::vector<DatabaseRow>, DatabaseError> fetchAll(const QString& sql,
                                                                    const DatabaseArguments& arguments = {});
    std::expected<std::optional<DatabaseRow>, DatabaseError>
    fetchOne(const QString& sql, const DatabaseArguments& arguments = {});
    // The first column of the first row as an integer (COUNT(*) and the like).
    std::expected<qint64, DatabaseError> fetchInteger(const QString& sql,
                                                      const DatabaseArguments& arguments = {});

    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    qint64 changes() const;
    bool isInTransaction() const;

    // Tables changed since the last call, gathered by the update hook.
    QSet<QString> takeChangedTables();

private:
    DatabaseConnection(sqlite3* db, Mode mode);
    DatabaseError lastError(const QString& sql = {}) const;
    static void updateHook(void* self, int operation, const char* database, const char* table, qint64 rowid);
    static int authorizer(void*, int action, const char* a, const char* b, const char* c, const char* d);

    sqlite3* m_db = nullptr;
    Mode m_mode;
    QSet<QString> m_changedTables;
};
