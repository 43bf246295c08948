/*
 * Moves application data, preferences and logs out of a sandbox container into the current
 * folders, once. runIfNeeded asks the provider for a configuration, leaves early if the work is
 * done or does not apply, then merges application data, imports preferences, merges logs, records
 * completion and removes the old copies. The merge and import steps fill summaries, and these
 * decide which old copies cleanup may remove. Recording has to come after the copying and before
 * the removal. An application data error that ends the run comes before the recording, so a later
 * call tries again. skipMigration takes the short way and only records completion.
 */
#include "SandboxOffDataMigrationService.h"

#include "PropertyListReader.h"

#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Extensions/FileURL.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <dirent.h>

namespace {

using MigrationError = SandboxOffDataMigrationService::MigrationError;

void log(DiagnosticLogLevel level, const QString& message, const LogContext& context = {}) {
    DiagnosticLogger::shared().log(level, DiagnosticLogCategory::fileAccess, message,
                                   context.isEmpty() ? std::nullopt : std::optional<LogContext>(context));
}

MigrationError fileSystemError(const FileOperationError& error, const QString& path) {
    return MigrationError{MigrationError::Kind::fileSystem, error, path};
}

// Entry names of a folder, sorted; the errno of a failed listing otherwise.
std::expected<QStringList, int> listDirectory(const QString& path) {
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return std::unexpected(errno);
    QStringList names;
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // has to start at zero.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
    }
    // Saved before closedir, which may set errno itself.
    const int err = errno;
    ::closedir(dir);
    if (err != 0)
        return std::unexpected(err);
    names.sort();
    return names;
}

// An existing real folder counts as success, and missing parents are created too. Anything else
// that already holds the name, such as a file, is reported as ENOTDIR and left alone.
std::expected<void, FileOperationError> makeFolder(const QString& path) {
    if (FileURL::isRealDirectory(path))
        return {};
    if (FileURL::itemExists(path) || !QDir().mkpath(path) || !FileURL::isRealDirectory(path))
        return std::unexpected(FileOperations::errorFromErrno(FileURL::itemExists(path) ? ENOTDIR : errno));
    return {};
}

// The outcome is not reported: callers use this to clear a temporary that may not exist.
void removeItem(const QString& path) {
    if (FileURL::isRealDirectory(path))
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// A partly copied item never carries its final name: copy to a hidden temporary, then move.
std::expected<void, FileOperationError> copyItemAtomically(const QString& source,
                                                           const QString& destination) {
    const QString parent = QFileInfo(destination).path();
    if (auto made = makeFolder(parent); !made)
        return made;
    // The temporary lies in the destination's own folder, so the final move does not have to cross
    // file systems. The random UUID keeps two copies of the same name apart.
    const QString temporary = parent + QStringLiteral("/.sandbox-migration-") +
                              QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                              QLatin1Char('-') + FileURL::lastPathComponent(destination);
    removeItem(temporary);
    auto result = FileOperations::copyWithoutReplacing(source, temporary);
    // Moving without replacing covers a destination that appeared during the copy: the move then
    // fails, that item stays as it is and the temporary is removed below. The source is left in
    // place in either case.
    if (result)
        result = FileOperations::moveWithoutReplacing(temporary, destination);
    if (!result)
        removeItem(temporary);
    return result;
}

} // namespace

QString MigrationError::localizedDescription() const {
    switch (kind) {
    case Kind::configurationUnavailable:
        return QStringLiteral("Could not resolve user Library paths for sandbox data migration.");
    case Kind::missingBundleIdentifier:
        return QStringLiteral(
            "Could not resolve Zelk Rovozizoro bundle identifier for sandbox data migration.");
    case Kind::fileSystem:
        return QStringLiteral("%1 (%2)").arg(fileError.message, path);
    }
    return {};
}

// Gives nullopt when the data or logs folder is not known, which runIfNeeded and skipMigration
// both report as configurationUnavailable.
std::optional<SandboxOffDataMigrationService::Configuration>
SandboxOffDataMigrationService::Configuration::live() {
    const QString dataHome = AppPaths::dataHome();
    const QString logs = AppPaths::logsFolder();
    if (dataHome.isEmpty() || logs.isEmpty())
        return std::nullopt;
    Configuration configuration;
    configuration.bundleIdentifier = QStringLiteral("com.zelk.screenshot");
    configuration.homeDirectory = AppPaths::homeDir();
    configuration.applicationSupportDirectory = dataHome;
    configuration.logsDirectory = logs;
    configuration.preferencesFilePath = UserDefaults::standardFilePath();
    configuration.userDefaults = &UserDefaults::standard();
    // Only the variable's presence counts, so an empty value also means sandboxed.
    configuration.isRunningSandboxed = qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
    return configuration;
}

// The provider is kept, not its result: each runIfNeeded or skipMigration call asks it again and
// works on that one configuration to its end.
SandboxOffDataMigrationService::SandboxOffDataMigrationService(ConfigurationProvider configurationProvider)
    : m_configurationProvider(std::move(configurationProvider)) {}

SandboxOffDataMigrationService& SandboxOffDataMigrationService::shared() {
    static SandboxOffDataMigrationService instance;
    return instance;
}

// For home "/home/a" and identifier "org.example.app" this gives
// "/home/a/Library/Containers/org.example.app/Data".
QString SandboxOffDataMigrationService::sandboxDataDirectory(const QString& homeDirectory,
                                                             const QString& bundleIdentifier) {
    return QDir(homeDirectory)
        .filePath(QStringLiteral("Library/Containers/") + bundleIdentifier + QStringLiteral("/Data"));
}

QString
SandboxOffDataMigrationService::destinationAppSupportDirectory(const Configuration& configuration) const {
    return QDir(configuration.applicationSupportDirectory).filePath(appSupportFolderName);
}

// The marker lies inside the destination folder, so markCompleted has to create that folder before
// writing it.
QString SandboxOffDataMigrationService::markerFilePath(const Configuration& configuration) const {
    return QDir(destinationAppSupportDirectory(configuration)).filePath(markerFileName);
}

// A returned error means that nothing was recorded, so the next call starts over. A result with
// didMigrate false means that the run was sandboxed or the work already done. Trouble with single
// items, preferences or logs does not fail the run; it is logged, and the old copy concerned is
// kept.
std::expected<SandboxOffDataMigrationResult, MigrationError> SandboxOffDataMigrationService::runIfNeeded() {
    const auto configuration = m_configurationProvider();
    if (!configuration || !configuration->userDefaults)
        return std::unexpected(MigrationError{MigrationError::Kind::configurationUnavailable, {}, {}});
    // Checked before the identifier, so a finished migration does not fail for want of one.
    if (configuration->isRunningSandboxed || hasCompletedMigration(*configuration))
        return SandboxOffDataMigrationResult{};
    if (!configuration->bundleIdentifier || configuration->bundleIdentifier->isEmpty())
        return std::unexpected(MigrationError{MigrationError::Kind::missingBundleIdentifier, {}, {}});
    const QString bundleIdentifier = *configuration->bundleIdentifier;

    const QString data = sandboxDataDirectory(configuration->homeDirectory, bundleIdentifier);
    // No container means nothing to carry over, yet completion is recorded so that later calls
    // stop at the check above. didMigrate is then true with all counts at zero.
    if (!FileURL::itemExists(data)) {
        markCompleted(*configuration, data);
        return SandboxOffDataMigrationResult{.didMigrate = true};
    }

    const QString legacyAppSupport =
        data + QStringLiteral("/Library/Application Support/") + appSupportFolderName;
    const QString legacyLogs = data + QStringLiteral("/Library/Logs/") + logsFolderName;
    const QString legacyPreferences =
        data + QStringLiteral("/Library/Preferences/") + bundleIdentifier + QStringLiteral(".plist");

    // Only this merge can end the run. Returning here skips markCompleted and all removal, and on
    // the next call the items already copied are found at the destination and counted as skipped.
    DirectoryMergeSummary appSupport;
    if (auto merged = mergeDirectoryIfPresent(legacyAppSupport,
                                              destinationAppSupportDirectory(*configuration), appSupport);
        !merged)
        return std::unexpected(merged.error());

    const PreferencesMigrationSummary preferences =
        migratePreferences(data, bundleIdentifier, *configuration);

    // Logs are not worth failing the run for: an error here is logged, and the old tree is kept
    // further down.
    DirectoryMergeSummary logs;
    const auto logsMerged = mergeDirectoryIfPresent(legacyLogs, configuration->logsDirectory, logs);
    if (!logsMerged)
        log(DiagnosticLogLevel::error, QStringLiteral("Log migration skipped"),
            {{QStringLiteral("error"), logsMerged.error().localizedDescription()}});

    // Recorded before any removal, so that an interruption during cleanup cannot lead to a second
    // run over a half-deleted source.
    markCompleted(*configuration, data);

    // Whatever could not be carried over keeps its only copy where it was.
    cleanupLegacyLocation(legacyAppSupport, appSupport.errorSkippedItems > 0);
    // A failed logs merge gets this far, unlike one of application data, so the failure itself has
    // to keep the tree even when no item was counted. Items skipped because their name was taken
    // do not keep a tree; only error skips do.
    cleanupLegacyLocation(legacyLogs, !logsMerged || logs.errorSkippedItems > 0);
    cleanupLegacyLocation(legacyPreferences, preferences.unreadable);

    // For logs only the copies are reported. Items that failed there show up as log entries and as
    // a kept folder.
    SandboxOffDataMigrationResult result{
        .didMigrate = true,
        .appSupportCopied = appSupport.copiedItems,
        .appSupportSkipped = appSupport.skippedItems,
        .appSupportErrorSkipped = appSupport.errorSkippedItems,
        .preferencesImported = preferences.importedKeys,
        .preferencesSkipped = preferences.skippedKeys,
        .logsCopied = logs.copiedItems,
    };
    log(DiagnosticLogLevel::info, QStringLiteral("Sandbox data migration completed"),
        {{QStringLiteral("appSupportCopied"), QString::number(result.appSupportCopied)},
         {QStringLiteral("appSupportSkipped"), QString::number(result.appSupportSkipped)},
         {QStringLiteral("appSupportErrorSkipped"), QString::number(result.appSupportErrorSkipped)},
         {QStringLiteral("prefsImported"), QString::number(result.preferencesImported)},
         {QStringLiteral("logsCopied"), QString::number(result.logsCopied)}});
    return result;
}

// Copies and deletes nothing. Completion is recorded just as after a real run, so later
// runIfNeeded calls return didMigrate false and the container stays where it is. The sandbox flag
// and an earlier completion are not looked at.
std::expected<void, MigrationError> SandboxOffDataMigrationService::skipMigration() {
    const auto configuration = m_configurationProvider();
    if (!configuration || !configuration->userDefaults)
        return std::unexpected(MigrationError{MigrationError::Kind::configurationUnavailable, {}, {}});
    if (!configuration->bundleIdentifier || configuration->bundleIdentifier->isEmpty())
        return std::unexpected(MigrationError{MigrationError::Kind::missingBundleIdentifier, {}, {}});
    const QString data = sandboxDataDirectory(configuration->homeDirectory, *configuration->bundleIdentifier);
    log(DiagnosticLogLevel::info,
        QStringLiteral("Migration skipped by user (Start Fresh). Old data preserved"),
        {{QStringLiteral("path"), data}});
    markCompleted(*configuration, data);
    return {};
}

// Either record is enough, so losing the preferences or the data folder alone does not start the
// migration again. A stored false counts like a missing key and leaves the answer to the marker
// file.
bool SandboxOffDataMigrationService::hasCompletedMigration(const Configuration& configuration) const {
    if (configuration.userDefaults->optionalBool(completedKey).value_or(false))
        return true;
    return FileURL::itemExists(markerFilePath(configuration));
}

void SandboxOffDataMigrationService::markCompleted(const Configuration& configuration,
                                                   const QString& sourceDataDirectory) const {
    // Two lines, the UTC time and the source folder. hasCompletedMigration tests only that the
    // file exists and does not read them.
    const QString text = QStringLiteral("completedAt=") +
                         QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QStringLiteral("\nsource=") +
                         sourceDataDirectory;
    auto written = makeFolder(destinationAppSupportDirectory(configuration));
    if (written)
        written = FileOperations::writeAtomically(markerFilePath(configuration), text.toUtf8());
    if (!written)
        log(DiagnosticLogLevel::error, QStringLiteral("Sandbox migration marker write failed"),
            {{QStringLiteral("error"), written.error().message}});
    // Set even when the marker could not be written, since one record is enough. Synchronizing at
    // once asks for it to be stored before runIfNeeded begins removing old copies.
    configuration.userDefaults->set(completedKey, true);
    configuration.userDefaults->synchronize();
}

// Calls itself for each subfolder and adds to one shared summary, which counts files and links,
// not merged folders. With a.txt, b.txt and sub/c.txt in the source and b.txt already at the
// destination, two items are copied and one is skipped. An error is returned only when this very
// folder cannot be created or listed; a missing source is a success.
std::expected<void, MigrationError>
SandboxOffDataMigrationService::mergeDirectoryIfPresent(const QString& source, const QString& destination,
                                                        DirectoryMergeSummary& summary) const {
    if (!FileURL::itemExists(source))
        return {};
    // Created before the source is listed, so an empty source folder also appears at the
    // destination.
    if (auto made = makeFolder(destination); !made)
        return std::unexpected(fileSystemError(made.error(), destination));
    const auto entries = listDirectory(source);
    if (!entries) {
        // A folder that may not be read is counted and reported as success, so the rest of the
        // merge goes on. The count is what keeps the old tree from being removed later.
        if (FileURL::isPermissionDenied(entries.error())) {
            log(DiagnosticLogLevel::error,
                QStringLiteral("Cannot list directory (permission denied), skipping"),
                {{QStringLiteral("directory"), FileURL::lastPathComponent(source)}});
            ++summary.errorSkippedItems;
            return {};
        }
        return std::unexpected(fileSystemError(FileOperations::errorFromErrno(entries.error()), source));
    }

    for (const QString& name : *entries) {
        const QString entry = source + QLatin1Char('/') + name;
        const QString target = destination + QLatin1Char('/') + name;
        std::optional<FileOperationError> failure;
        if (!FileURL::isRealDirectory(entry)) {
            // Files and symbolic links (also to folders) are single items, never followed.
            if (FileURL::itemExists(target)) {
                // The existing item wins, whatever its content or age.
                ++summary.skippedItems;
            } else if (auto copied = copyItemAtomically(entry, target); copied) {
                ++summary.copiedItems;
            } else {
                failure = copied.error();
            }
        } else if (FileURL::itemExists(target) && !FileURL::isRealDirectory(target)) {
            // A folder cannot be merged into a file or link of the same name, so the whole subtree
            // is passed over and counted as one skipped item.
            ++summary.skippedItems;
        } else if (auto merged = mergeDirectoryIfPresent(entry, target, summary); !merged) {
            // A subfolder's error stops at this level: it becomes one failed item, and its
            // siblings are still processed.
            failure = merged.error().fileError;
        }
        if (!failure)
            continue;
        if (FileURL::isPermissionDenied(*failure))
            log(DiagnosticLogLevel::error, QStringLiteral("Skipping item (permission denied)"),
                {{QStringLiteral("item"), name}});
        else
            log(DiagnosticLogLevel::error, QStringLiteral("Skipping item (unexpected error)"),
                {{QStringLiteral("item"), name}, {QStringLiteral("error"), failure->message}});
        // Permission and other errors count alike; only the log entry differs.
        ++summary.errorSkippedItems;
    }
    return {};
}

// A missing file gives an empty summary, and a file that cannot be opened or parsed sets
// `unreadable`, which makes runIfNeeded keep it. Parsing finishes before the first key is set, so
// a damaged file imports nothing rather than a part.
SandboxOffDataMigrationService::PreferencesMigrationSummary
SandboxOffDataMigrationService::migratePreferences(const QString& sourceDataDirectory,
                                                   const QString& bundleIdentifier,
                                                   const Configuration& configuration) const {
    PreferencesMigrationSummary summary;
    const QString legacyFile = sourceDataDirectory + QStringLiteral("/Library/Preferences/") +
                               bundleIdentifier + QStringLiteral(".plist");
    if (!FileURL::itemExists(legacyFile))
        return summary;
    QFile file(legacyFile);
    const auto dictionary = file.open(QIODevice::ReadOnly)
                                ? PropertyListReader::readDictionary(file.readAll())
                                : std::unexpected(file.errorString());
    if (!dictionary) {
        log(DiagnosticLogLevel::warning, QStringLiteral("Legacy preferences unreadable; file kept"),
            {{QStringLiteral("path"), legacyFile}, {QStringLiteral("reason"), dictionary.error()}});
        summary.unreadable = true;
        return summary;
    }
    UserDefaults& defaults = *configuration.userDefaults;
    // Read once before the loop, because storing imported keys may create this file and change the
    // answer for the keys that follow.
    const bool currentFileExists = QFileInfo::exists(configuration.preferencesFilePath);
    for (const auto& [key, value] : *dictionary) {
        // Completion is for markCompleted to record. An imported flag could make an interrupted
        // run look finished. The key is in neither count.
        if (key == completedKey)
            continue;
        // Current settings win over old ones, but only if a preferences file exists. Without one,
        // a value that `defaults` already answers with does not hold back the old one.
        if (currentFileExists && defaults.object(key).isValid()) {
            ++summary.skippedKeys;
            continue;
        }
        defaults.set(key, value);
        ++summary.importedKeys;
    }
    if (summary.importedKeys > 0)
        defaults.synchronize();
    return summary;
}

// Called for the old application data folder, logs folder and preferences file, so the rest of the
// container stays. A failed removal is only logged, since completion is already recorded and the
// result does not depend on it.
void SandboxOffDataMigrationService::cleanupLegacyLocation(const QString& path, bool keep) const {
    // Comes before the `keep` test, so a location that was never there causes no warning about
    // kept data.
    if (!FileURL::itemExists(path))
        return;
    if (keep) {
        log(DiagnosticLogLevel::warning,
            QStringLiteral("Legacy sandbox data kept: not everything was carried over"),
            {{QStringLiteral("path"), path}});
        return;
    }
    // Only a real folder is emptied recursively. Anything else, a link included, is removed as a
    // single item, which leaves a link's target untouched.
    const bool removed =
        FileURL::isRealDirectory(path) ? QDir(path).removeRecursively() : QFile::remove(path);
    if (removed)
        log(DiagnosticLogLevel::info, QStringLiteral("Cleaned up legacy sandbox data"),
            {{QStringLiteral("location"), FileURL::lastPathComponent(path)}});
    else
        log(DiagnosticLogLevel::error, QStringLiteral("Failed to clean up legacy data"),
            {{QStringLiteral("path"), path}});
}
