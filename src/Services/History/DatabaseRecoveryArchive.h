#pragma once

#include <QStringList>
#include <optional>

// Where a reset put the database files.
struct DatabaseRecoveryArchive {
    std::optional<QString> archiveDirectoryURL; // none when no database file existed
    QStringList archivedFileURLs;               // new locations, in the order moved

    bool operator==(const DatabaseRecoveryArchive&) const = default;
};
