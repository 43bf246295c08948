/*
 * Carries settings, the desktop folder and capture file names over from the legacy branding to the
 * current one. run replaces the name templates, then moves the folder and updates the export
 * location, then renames the files inside; the first failure ends it and is returned with its
 * path. Existing items are not overwritten, and the export location is stored only after the
 * folder has moved, so a later run can take up an unfinished move.
 */
#include "LegacyBrandingMigration.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Capture/CaptureOutputNaming.h"
#include "Services/FileAccess/SandboxFileAccessManager.h"
#include "Shared/Extensions/FileURL.h"

#include <QDir>
#include <QStandardPaths>
#include <QtConcurrentRun>

namespace LegacyBrandingMigration {
namespace {

// The path names the item or folder on the source side where the step stopped.
struct StepFailure {
    FileOperationError error;
    QString path;
};
using Step = std::expected<void, StepFailure>;

QString child(const QString& folder, const QString& name) {
    return folder + QLatin1Char('/') + name;
}

std::expected<QStringList, StepFailure> listEntries(const QString& folder) {
    QDir dir(folder);
    // An unreadable folder must be an error, not an empty list, or relocateDirectory would take it
    // for emptied and try to remove it.
    if (!dir.exists() || !dir.isReadable())
        return std::unexpected(StepFailure{FileOperationError{FileOperationError::Code::PermissionDenied,
                                                              QStringLiteral("The folder cannot be listed")},
                                           folder});
    // Hidden entries too; the order is the file system's, made stable by name.
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Moves without ever replacing: a name taken meanwhile moves on to the next free collision name.
Step moveToFreeName(const QString& from, const QString& to, bool useCollisionName) {
    // The caller passes true when it already knows that the wanted name is taken.
    QString target = useCollisionName ? availableMigrationPath(to) : to;
    // Finding a free name and moving to it are separate steps, so another process can take the
    // name in between. Each such clash picks a new name, up to 100 tries; any other error ends the
    // loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto moved = FileOperations::moveWithoutReplacing(from, target);
        if (moved)
            return {};
        if (moved.error().code != FileOperationError::Code::AlreadyExists)
            return std::unexpected(StepFailure{moved.error(), from});
        target = availableMigrationPath(to);
    }
    return std::unexpected(
        StepFailure{FileOperationError{FileOperationError::Code::AlreadyExists,
                                       QStringLiteral("No free name for the migrated item")},
                    from});
}

Step relocateDirectory(const QString& source, const QString& destination) {
    // A missing source counts as done, which lets a repeated run pass this step.
    if (!FileURL::itemExists(source))
        return {};
    // With nothing at the destination the whole tree moves in one step, and no merge is needed.
    if (!FileURL::itemExists(destination))
        return moveToFreeName(source, destination, false);

    const auto entries = listEntries(source);
    if (!entries)
        return std::unexpected(entries.error());
    for (const QString& name : *entries) {
        const QString entry = child(source, name);
        const QString target = child(destination, name);
        // A free name is kept, two real folders are merged by recursion, and any other clash gets
        // a collision name: a second "a.png" arrives as "a (Migrated 1).png" and the one already
        // there stays untouched.
        if (!FileURL::itemExists(target)) {
            if (auto moved = moveToFreeName(entry, target, false); !moved)
                return moved;
        } else if (FileURL::isRealDirectory(entry) && FileURL::isRealDirectory(target)) {
            if (auto merged = relocateDirectory(entry, target); !merged)
                return merged;
        } else {
            if (auto moved = moveToFreeName(entry, target, true); !moved)
                return moved;
        }
    }
    // Listed again because items may have appeared during the moves. If so, the source folder
    // stays and the step still succeeds.
    const auto left = listEntries(source);
    if (!left)
        return std::unexpected(left.error());
    if (left->isEmpty() && !QDir().rmdir(source))
        return std::unexpected(
            StepFailure{FileOperationError{FileOperationError::Code::Other,
                                           QStringLiteral("The emptied folder cannot be removed")},
                        source});
    return {};
}

std::optional<QString> migratedName(const QString& name) {
    // The recording prefix is tested first, so it wins for a name that starts with both.
    if (name.startsWith(legacyRecordingPrefix))
        return currentRecordingPrefix + name.mid(legacyRecordingPrefix.size());
    if (name.startsWith(legacyPrefix))
        return currentPrefix + name.mid(legacyPrefix.size());
    return std::nullopt;
}

// Renames files at every depth and tells whether any name changed. Folders are entered but keep
// their own names.
std::expected<bool, StepFailure> migrateLegacyCaptureNames(const QString& folder) {
    if (!FileURL::itemExists(folder))
        return false;
    // The list is taken before the first rename, so files renamed here are not visited a second
    // time.
    const auto entries = listEntries(folder);
    if (!entries)
        return std::unexpected(entries.error());
    bool renamed = false;
    for (const QString& name : *entries) {
        const QString entry = child(folder, name);
        if (FileURL::isRealDirectory(entry)) {
            const auto inner = migrateLegacyCaptureNames(entry);
            if (!inner)
                return inner;
            renamed = renamed || *inner;
            continue;
        }
        const auto newName = migratedName(name);
        if (!newName)
            continue;
        const QString target = child(folder, *newName);
        // If the new name is already in use, the file goes straight to a collision name.
        if (auto moved = moveToFreeName(entry, target, FileURL::itemExists(target)); !moved)
            return std::unexpected(moved.error());
        renamed = true;
    }
    return renamed;
}

QString desktopFolder(const std::optional<QString>& desktopDirectory) {
    // A folder given by the caller wins; the system's desktop, then the home folder, are used only
    // without one.
    if (desktopDirectory)
        return *desktopDirectory;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? AppPaths::homeDir() : desktop;
}

bool replaceTemplate(UserDefaults& defaults, const QString& key, const QString& legacy,
                     const QString& current) {
    // Only a stored value equal to the legacy default is replaced. A template the user has
    // changed, or a missing value, stays as it is.
    if (defaults.optionalString(key) != legacy)
        return false;
    defaults.set(key, current);
    return true;
}

} // namespace

// Counts up from 1 until a name is free: "shot.png" gives "shot (Migrated 1).png", then "shot
// (Migrated 2).png". The name is free only at the moment of the check, which is why moveToFreeName
// retries.
QString availableMigrationPath(const QString& path) {
    const QString folder = QFileInfo(path).path();
    const QString name = FileURL::lastPathComponent(path);
    const QString ext = FileURL::pathExtension(name);
    const QString base = FileURL::deletingPathExtension(name);
    for (qint64 n = 1;; ++n) {
        QString candidate = base + QStringLiteral(" (Migrated ") + QString::number(n) + QLatin1Char(')');
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
        QString candidatePath = child(folder, candidate);
        if (!FileURL::itemExists(candidatePath))
            return candidatePath;
    }
}

bool pathsReferToSameLocation(const QString& a, const QString& b) {
    return FileURL::standardizedPath(a) == FileURL::standardizedPath(b);
}

LegacyBrandingMigrationResult run(UserDefaults& defaults, const std::optional<QString>& desktopDirectory) {
    LegacyBrandingMigrationResult result;
    // The call stands to the right of |=, so it runs whatever changed before.
    result.changed |= replaceTemplate(defaults, CaptureOutputKinds::screenshotFileNameTemplate.name(),
                                      legacyScreenshotTemplate, currentScreenshotTemplate);
    result.changed |= replaceTemplate(defaults, CaptureOutputKinds::recordingFileNameTemplate.name(),
                                      legacyRecordingTemplate, currentRecordingTemplate);

    const QString desktop = desktopFolder(desktopDirectory);
    const QString legacyFolder = FileURL::standardizedPath(child(desktop, legacyFolderName));
    const QString currentFolder = FileURL::standardizedPath(child(desktop, currentFolderName));

    const auto exportPath = defaults.optionalString(SandboxFileAccessManager::exportLocationKey);
    // Without a stored export location no folder is touched, but replaced templates are still
    // reported.
    if (!exportPath)
        return result;
    const QString exportFolder = FileURL::standardizedPath(*exportPath);

    // Keeps result.changed as set so far, so a failed run still reports its earlier changes.
    const auto fail = [&](const StepFailure& failure) {
        result.error = failure.error;
        result.failedPath = failure.path;
        return result;
    };

    if (pathsReferToSameLocation(exportFolder, legacyFolder)) {
        if (auto relocated = relocateDirectory(legacyFolder, currentFolder); !relocated)
            return fail(relocated.error());
        // Stored only after the move has succeeded; after a failure the setting still names the
        // legacy folder, and the next run merges the rest. The bookmark goes too, as it was saved
        // for the old location.
        defaults.set(SandboxFileAccessManager::exportLocationKey, currentFolder);
        defaults.remove(SandboxFileAccessManager::exportLocationBookmarkKey);
        result.changed = true;
    } else if (!pathsReferToSameLocation(exportFolder, currentFolder)) {
        // An export folder elsewhere is the user's own choice, and its files are not renamed.
        return result;
    }

    // Also reached when the export location is already the current folder, so renames cut short by
    // a failure are taken up by the next run.
    const auto renamed = migrateLegacyCaptureNames(currentFolder);
    if (!renamed)
        return fail(renamed.error());
    result.changed |= *renamed;
    return result;
}

QFuture<LegacyBrandingMigrationResult> runInBackground(UserDefaults& defaults,
                                                       const std::optional<QString>& desktopDirectory) {
    // The defaults are captured by reference and must outlive the job; the desktop path is copied.
    return QtConcurrent::run([&defaults, desktopDirectory] { return run(defaults, desktopDirectory); });
}

} // namespace LegacyBrandingMigration
