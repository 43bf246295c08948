#pragma once

#include "DatabaseError.h"
#include "DatabaseRow.h"
#include "DatabaseStatement.h"

#include <QSet>
#include <expected>
#include <memory>

struct sqlite3;
struct SqliteFunctions;

// One SQLite connection, closed when the object goes; it holds the SQLite module while it is open.
// Used by one thread at a time (the pool sees to that). It records the tables that its statements change, for
// the pool's observers.
class DatabaseConnection {
public:
    enum class Mode { writer, reader };
    // Whether a writer may create a missing database; readers never do.
    enum class Creation { allowed, refused };

    static std::expected<std::unique_ptr<DatabaseConnection>, DatabaseError>
    open(const QString& path, Mode mode, Creation creation = Creation::allowed);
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
    DatabaseConnection(const SqliteFunctions* api, sqlite3* db, Mode mode);
    DatabaseError lastError(const QString& sql = {}) const;
    static void updateHook(void* self, int operation, const char* database, const char* table, qint64 rowid);
    static int authorizer(void*, int action, const char* a, const char* b, const char* c, const char* d);

    const SqliteFunctions* m_api;
    sqlite3* m_db;
    Mode m_mode;
    QSet<QString> m_changedTables;
};
