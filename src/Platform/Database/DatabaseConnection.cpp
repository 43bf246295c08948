/*
 * Wraps one SQLite connection whose library functions are reached through a table from a module
 * loaded on demand. open() retains the module, opens and configures the file, and hands out a
 * connection whose destructor closes it and releases the module again. Queries share one path:
 * prepare, bind, then step until no row is left, with errors returned as values. A writer also
 * records the names of changed tables until takeChangedTables() collects them.
 */
#include "DatabaseConnection.h"

#include "SqliteModule.h"

// SQLite keeps the raw `this` for both callbacks, so the object must stay at one address for as
// long as the database is open; open() puts it on the heap. Readers get no hooks, as they change
// nothing.
DatabaseConnection::DatabaseConnection(const SqliteFunctions* api, sqlite3* db, Mode mode)
    : m_api(api), m_db(db), m_mode(mode) {
    if (mode == Mode::writer) {
        m_api->update_hook(m_db, &DatabaseConnection::updateHook, this);
        m_api->set_authorizer(m_db, &DatabaseConnection::authorizer, this);
    }
}

DatabaseConnection::~DatabaseConnection() {
    // Closing comes first: close_v2 is code inside the module that the next line gives up.
    m_api->close_v2(m_db);
    SqliteModule::release();
}

std::expected<std::unique_ptr<DatabaseConnection>, DatabaseError>
DatabaseConnection::open(const QString& path, Mode mode, Creation creation) {
    // Every successful retain needs one release. Until the connection object exists the error path
    // below does it; afterwards the destructor does.
    const auto loaded = SqliteModule::retain();
    if (!loaded)
        return std::unexpected(
            DatabaseError{DatabaseError::Kind::moduleUnavailable, SQLITE_CANTOPEN, loaded.error(), {}});
    const SqliteFunctions* api = *loaded;
    sqlite3* db = nullptr;
    // NOMUTEX drops SQLite's own lock on the connection, so two threads must not use it at the
    // same time. Only a writer that is allowed to may create the file; a missing file is otherwise
    // an error.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                      (mode == Mode::writer && creation == Creation::allowed ? SQLITE_OPEN_CREATE : 0);
    const int rc = api->open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the detailed error. Code and
        // message are copied before the handle is closed; without a handle only the plain result
        // code can be described.
        DatabaseError error{DatabaseError::Kind::sqlite,
                            db ? api->extended_errcode(db) : rc,
                            QString::fromUtf8(db ? api->errmsg(db) : api->errstr(rc)),
                            {}};
        api->close_v2(db);
        SqliteModule::release();
        return std::unexpected(error);
    }
    api->extended_result_codes(db, 1);
    // From here on an early return destroys the connection, which closes the database and releases
    // the module.
    std::unique_ptr<DatabaseConnection> connection(new DatabaseConnection(api, db, mode));
    // An instance on another display shares the file: while it holds a lock for a moment (a
    // commit, the log's index rebuilt at its first open), this one waits instead of failing.
    if (auto r = connection->execute(QStringLiteral("PRAGMA busy_timeout = 5000")); !r)
        return std::unexpected(r.error());
    // Reading the header here makes a damaged or foreign file fail at opening, not later.
    if (mode == Mode::writer) {
        auto journal = connection->fetchOne(QStringLiteral("PRAGMA journal_mode = WAL"));
        if (!journal)
            return std::unexpected(journal.error());
        const QString modeName =
            *journal ? (*journal)->text(QStringLiteral("journal_mode")).value_or(QString()) : QString();
        if (modeName.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return std::unexpected(DatabaseError{DatabaseError::Kind::sqlite,
                                                 SQLITE_CANTOPEN,
                                                 QStringLiteral("could not enter write-ahead-log mode"),
                                                 {}});
    } else if (auto r = connection->execute(QStringLiteral("PRAGMA query_only = 1")); !r) {
        return std::unexpected(r.error());
    }
    if (auto r = connection->fetchInteger(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")); !r)
        return std::unexpected(r.error());
    return connection;
}

// SQLite keeps only the outcome of the latest call on the connection, so this must run before any
// other call on it.
DatabaseError DatabaseConnection::lastError(const QString& sql) const {
    return {DatabaseError::Kind::sqlite, m_api->extended_errcode(m_db),
            QString::fromUtf8(m_api->errmsg(m_db)), sql};
}

std::expected<DatabaseStatement, DatabaseError> DatabaseConnection::prepare(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (m_api->prepare_v2(m_db, utf8.constData(), int(utf8.size()), &statement, &tail) != SQLITE_OK)
        return std::unexpected(lastError(sql));
    // Text holding only spaces or comments compiles without error but yields no statement.
    if (!statement)
        return std::unexpected(DatabaseError{DatabaseError::Kind::sqlite, SQLITE_MISUSE,
                                             QStringLiteral("empty statement"), sql});
    // One statement per call: a second one would run unbound and unseen.
    for (; tail && *tail; ++tail) {
        // "SELECT 1; " passes, while "SELECT 1; SELECT 2" stops at the second S. A comment after
        // the semicolon is refused as well.
        if (!QChar::isSpace(uchar(*tail)) && *tail != ';') {
            // No DatabaseStatement owns the handle yet, so it is finalized by hand.
            m_api->finalize(statement);
            return std::unexpected(DatabaseError{DatabaseError::Kind::sqlite, SQLITE_MISUSE,
                                                 QStringLiteral("more than one statement"), sql});
        }
    }
    return DatabaseStatement(m_api, m_db, statement, sql);
}

std::expected<void, DatabaseError> DatabaseConnection::execute(const QString& sql,
                                                               const DatabaseArguments& arguments) {
    auto statement = prepare(sql);
    if (!statement)
        return std::unexpected(statement.error());
    if (auto b = statement->bind(arguments); !b)
        return std::unexpected(b.error());
    while (true) {
        auto more = statement->step();
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return {};
    }
}

// An error in the middle discards the rows read so far: the result is complete or an error.
std::expected<std::vector<DatabaseRow>, DatabaseError>
DatabaseConnection::fetchAll(const QString& sql, const DatabaseArguments& arguments) {
    auto statement = prepare(sql);
    if (!statement)
        return std::unexpected(statement.error());
    if (auto b = statement->bind(arguments); !b)
        return std::unexpected(b.error());
    std::vector<DatabaseRow> rows;
    while (true) {
        auto more = statement->step();
        if (!more)
            return std::unexpected(more.error());
        if (!*more)
            return rows;
        rows.push_back(statement->row());
    }
}

// Has three outcomes: an error, success with an empty optional when nothing matched, and success
// with the first row.
std::expected<std::optional<DatabaseRow>, DatabaseError>
DatabaseConnection::fetchOne(const QString& sql, const DatabaseArguments& arguments) {
    auto statement = prepare(sql);
    if (!statement)
        return std::unexpected(statement.error());
    if (auto b = statement->bind(arguments); !b)
        return std::unexpected(b.error());
    auto more = statement->step();
    if (!more)
        return std::unexpected(more.error());
    if (!*more)
        return std::optional<DatabaseRow>{};
    // The row is taken before the loop below steps the statement on to later rows.
    DatabaseRow row = statement->row();
    // Finish the statement so that a pragma or write behind it completes.
    while (true) {
        // Later rows are computed and thrown away, so a query that matches many rows is better
        // given a LIMIT. An error in one of them fails the whole call, even though the first row
        // was read.
        auto next = statement->step();
        if (!next)
            return std::unexpected(next.error());
        if (!*next)
            break;
    }
    return std::optional<DatabaseRow>(std::move(row));
}

// Reads the first column of the first row and converts nothing. COUNT(*) over an empty table gives
// 0, but SUM over one gives NULL, which ends as "not an integer".
std::expected<qint64, DatabaseError> DatabaseConnection::fetchInteger(const QString& sql,
                                                                      const DatabaseArguments& arguments) {
    auto row = fetchOne(sql, arguments);
    if (!row)
        return std::unexpected(row.error());
    if (!*row || (*row)->count() == 0)
        return std::unexpected(DatabaseError::decoding(QStringLiteral("no row")));
    if (auto* n = std::get_if<qint64>(&(*row)->at(0)))
        return *n;
    return std::unexpected(DatabaseError::decoding(QStringLiteral("not an integer")));
}

// Counts the rows of the latest INSERT, UPDATE or DELETE to finish; a SELECT in between does not
// reset it.
qint64 DatabaseConnection::changes() const {
    return m_api->changes64(m_db);
}

// SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK, including a
// rollback it makes itself after some errors.
bool DatabaseConnection::isInTransaction() const {
    return m_api->get_autocommit(m_db) == 0;
}

// Hands over the set and leaves an empty one behind. The hook fires as rows change, before any
// commit, so the set can name tables whose changes were rolled back.
QSet<QString> DatabaseConnection::takeChangedTables() {
    return std::exchange(m_changedTables, {});
}

// Called by SQLite for each changed row in the middle of a step, so it must not use the connection
// itself. Many rows of one table leave a single entry in the set.
void DatabaseConnection::updateHook(void* self, int, const char*, const char* table, qint64) {
    static_cast<DatabaseConnection*>(self)->m_changedTables.insert(QString::fromUtf8(table));
}

int DatabaseConnection::authorizer(void*, int action, const char* table, const char*, const char*,
                                   const char*) {
    // Deleting every row at once skips the update hook; answering IGNORE to a DELETE turns that
    // shortcut off (the rows are still deleted), so observers hear of every change.
    if (action == SQLITE_DELETE && table && qstrncmp(table, "sqlite_", 7) != 0)
        return SQLITE_IGNORE;
    // Everything else is permitted, including deletes from SQLite's own tables, whose names start
    // with the seven characters compared above.
    return SQLITE_OK;
}
