#include "DatabaseInitializationError.h"

DatabaseInitializationError DatabaseInitializationError::directoryCreationFailed(const QString& directory,
                                                                                 const QString& description,
                                                                                 int code) {
    return {Kind::directoryCreationFailed, directory, description, code};
}

DatabaseInitializationError DatabaseInitializationError::openOrMigrationFailed(const QString& database,
                                                                               const DatabaseError& error) {
    return {Kind::openOrMigrationFailed, database, error.localizedDescription(), error.code,
            error.kind == DatabaseError::Kind::moduleUnavailable};
}

QString DatabaseInitializationError::errorDescription() const {
    switch (kind) {
    case Kind::directoryCreationFailed:
        return QStringLiteral("Could not create database directory at ") + path + QStringLiteral(": ") +
               underlyingDescription;
    case Kind::openOrMigrationFailed:
        return QStringLiteral("Could not open or migrate database at ") + path + QStringLiteral(": ") +
               underlyingDescription;
    }
    return {};
}

QString DatabaseInitializationError::recoverySuggestion() {
    return QStringLiteral(
        "Try repairing the database, reset it after backing up the existing files, or quit Zelk Rovozizoro.");
}
