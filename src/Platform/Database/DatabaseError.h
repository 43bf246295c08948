#pragma once

#include <QString>

// A failure of the database layer: an SQLite result code with its message, a value that could not be
// decoded from a row, or a pool that was closed.
struct DatabaseError {
    // moduleUnavailable: the SQLite module could not be loaded (an incomplete installation).
    enum class Kind { sqlite, decoding, closed, moduleUnavailable };
    Kind kind = Kind::sqlite;
    int code = 0; // the SQLite extended result code; 0 for decoding and closed
    QString message;
    QString sql; // the statement, when one was involved (never with its values)

    static DatabaseError decoding(const QString& message) { return {Kind::decoding, 0, message, {}}; }
    static DatabaseError closed() {
        return {Kind::closed, 0, QStringLiteral("database connection is closed"), {}};
    }

    // "SQLite error 19: UNIQUE constraint failed: t.id - while executing `INSERT …`"
    QString localizedDescription() const;

    bool operator==(const DatabaseError&) const = default;
};
