#pragma once

#include "Platform/Foundation/FileOperations.h"

#include <QFuture>
#include <QString>
#include <optional>

class UserDefaults;

struct LegacyBrandingMigrationResult {
    bool changed = false;
    // What stopped the folder or file step, with the path it failed on.
    std::optional<FileOperationError> error;
    QString failedPath;
};

// Brings settings and capture files of the earlier product name (Plimvo) over to the current
// names: the two default templates, the Desktop capture folder and legacy file-name prefixes.
// Paths compare exactly: Linux file names are case-sensitive, so "~/Desktop/plimvo" is a
// different folder. Moves never replace a file, and the walk never enters a symbolic link.
namespace LegacyBrandingMigration {

inline const QString legacyScreenshotTemplate = QStringLiteral("Plimvo_{datetime}_{ms}");
inline const QString currentScreenshotTemplate = QStringLiteral("screenshot-{dateCompact}-{timeCompact}");
inline const QString legacyRecordingTemplate = QStringLiteral("Plimvo_Recording_{datetime}");
inline const QString currentRecordingTemplate = QStringLiteral("recording-{dateCompact}-{timeCompact}");
inline const QString legacyFolderName = QStringLiteral("Plimvo");
inline const QString currentFolderName = QStringLiteral("Zelk Rovozizoro");
inline const QString legacyRecordingPrefix = QStringLiteral("Plimvo_Recording_");
inline const QString currentRecordingPrefix = QStringLiteral("ZuriVedizoduvu_Recording_");
inline const QString legacyPrefix = QStringLiteral("Plimvo_");
inline const QString currentPrefix = QStringLiteral("ZuriVedizoduvu_");

// `desktopDirectory` replaces the user's Desktop folder when given.
LegacyBrandingMigrationResult run(UserDefaults& defaults,
                                  const std::optional<QString>& desktopDirectory = std::nullopt);
// The same on a worker thread, so that a large capture folder never holds up the launch's event loop.
QFuture<LegacyBrandingMigrationResult>
runInBackground(UserDefaults& defaults, const std::optional<QString>& desktopDirectory = std::nullopt);

// "photo (Migrated 1).png", "photo (Migrated 2).png"…: the first name free in the folder of `path`.
QString availableMigrationPath(const QString& path);
bool pathsReferToSameLocation(const QString& a, const QString& b);

} // namespace LegacyBrandingMigration
