#pragma once

#include "Platform/Database/DatabaseError.h"

#include <QString>

// Why the database could not be opened at launch.
struct DatabaseInitializationError {
    enum class Kind { directoryCreationFailed, openOrMigrationFailed };
    Kind kind = Kind::openOrMigrationFailed;
    QString path;                  // the folder, or the database file
    QString underlyingDescription; // the localized description of the underlying error
    int underlyingCode = 0;
    // The SQLite module is missing: the installation is incomplete and the files are not at fault.
    bool moduleUnavailable = false;

    static DatabaseInitializationError directoryCreationFailed(const QString& directory,
                                                               const QString& description, int code = 0);
    static DatabaseInitializationError openOrMigrationFailed(const QString& database,
                                                             const DatabaseError& error);

    QString errorDescription() const;
    QString localizedDescription() const { return errorDescription(); }
    static QString recoverySuggestion();

    bool operator==(const DatabaseInitializationError&) const = default;
};
