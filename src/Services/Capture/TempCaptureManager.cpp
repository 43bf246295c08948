/*
 * Decides whether a capture lands in the export folder or in a temporary one, moves temporary
 * files out when they are saved, and sweeps up what earlier runs left behind. A recording first
 * gets its own new folder under the processing root, which itself lies inside the temporary
 * folder, and that folder is entered in a mutex-guarded set. The sweep reads a copy of the set and
 * passes over what is in it; deleting the processing folder takes the entry out again. Saving and
 * deleting a file carry its recording metadata along and then remove the folders this left empty.
 */
#include "TempCaptureManager.h"

#include "CaptureOutputNaming.h"
#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/FileOperations.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ScreenCaptureManager.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Services/History/HistorySettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUuid>

namespace {
const QString kTempLogger = QStringLiteral("TempCaptureManager");

// Works on the text of the path alone: "/a/b/../c/" becomes "/a/c", links stay unresolved and the
// file need not exist. Prefix tests and the set of held folders compare such strings, so both
// sides must pass through here.
QString standardized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The added slash keeps "/t/Captures2/x.png" from counting as inside "/t/Captures". The folder
// itself is not inside itself, which is what stops the pruning loop at the root. Both arguments
// must already be standardized.
bool isStrictlyInside(const QString& path, const QString& folder) {
    return path.startsWith(folder + u'/');
}

LogContext fileNameContext(const QString& name) {
    return LogContext{{QStringLiteral("fileName"), name}};
}
} // namespace

QString TempCaptureManager::temporaryCaptureFolder(const QString& support) {
    return support.isEmpty() ? QDir(QDir::tempPath()).filePath(QStringLiteral("ZuriVedizoduvu_Captures"))
                             : QDir(support).filePath(QStringLiteral("Captures"));
}

// The arguments are moved into m_deps first, so everything below reads m_deps and not the emptied
// parameter. An empty support folder is replaced by the application's own before the path is
// built.
TempCaptureManager::TempCaptureManager(Dependencies deps) : m_deps(std::move(deps)) {
    const QString temp =
        temporaryCaptureFolder(m_deps.applicationSupportFolder.isEmpty() ? AppPaths::applicationSupport()
                                                                         : m_deps.applicationSupportFolder);
    m_tempCaptureDirectory = QUrl::fromLocalFile(temp);
    m_recordingProcessingDirectory =
        QUrl::fromLocalFile(QDir(temp).filePath(QStringLiteral("RecordingProcessing")));
    // mkpath also succeeds on a folder that already exists, so a second launch passes here
    // unchanged.
    QDir().mkpath(temp);
    QDir().mkpath(m_recordingProcessingDirectory.toLocalFile());
}

// Only picks a folder and creates nothing; the export directory comes back exactly as given. The
// choice is made per capture type, so one type can be auto-saved while another goes to the
// temporary folder.
QUrl TempCaptureManager::resolveSaveDirectory(CaptureType type, const QUrl& exportDirectory) const {
    const bool autoSave = m_deps.preferences->isActionEnabled(AfterCaptureAction::save, type);
    const LogContext context{
        {QStringLiteral("captureType"), toRaw(type)},
        {QStringLiteral("autoSave"), autoSave ? QStringLiteral("true") : QStringLiteral("false")}};
    if (autoSave) {
        captureSystemLog(DiagnosticLogLevel::info, kTempLogger,
                         QStringLiteral("Auto-save ON for %1, using export directory").arg(toRaw(type)));
        logInfo(DiagnosticLogCategory::capture, QStringLiteral("Temp capture resolved to export directory"),
                context);
        return exportDirectory;
    }
    captureSystemLog(DiagnosticLogLevel::info, kTempLogger,
                     QStringLiteral("Auto-save OFF for %1, using temp directory").arg(toRaw(type)));
    logInfo(DiagnosticLogCategory::capture, QStringLiteral("Temp capture resolved to temp directory"),
            context);
    return m_tempCaptureDirectory;
}

// The recording is written in a folder of its own, whatever the final directory is. On failure the
// error text names the folder that could not be created, and nothing has been registered.
std::expected<RecordingSavePlan, QString>
TempCaptureManager::makeRecordingSavePlan(const QUrl& exportDirectory) {
    const bool autoSave =
        m_deps.preferences->isActionEnabled(AfterCaptureAction::save, CaptureType::recording);
    RecordingSavePlan plan;
    plan.autoSaveEnabled = autoSave;
    plan.finalDirectory = autoSave ? exportDirectory : m_tempCaptureDirectory;
    const QString root = m_recordingProcessingDirectory.toLocalFile();
    // The root was made in the constructor, but pruning can remove it once it is empty, so it is
    // created again when needed.
    if (!QDir().mkpath(root))
        return std::unexpected(QStringLiteral("Could not create the folder %1").arg(root));
    const QString folder = QDir(root).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Unlike mkpath, mkdir fails when the folder exists, so two recordings cannot end up sharing
    // one.
    if (!QDir().mkdir(folder))
        return std::unexpected(QStringLiteral("Could not create the folder %1").arg(folder));
    plan.processingDirectory = QUrl::fromLocalFile(folder);
    {
        // From here the sweep skips files in this folder until it is deleted or released. The lock
        // covers just the insertion, not the logging after it.
        QMutexLocker lock(&m_mutex);
        m_activeProcessingDirectories.insert(standardized(folder));
    }
    logInfo(DiagnosticLogCategory::recording, QStringLiteral("Recording save plan resolved"),
            LogContext{
                {QStringLiteral("autoSave"), autoSave ? QStringLiteral("true") : QStringLiteral("false")},
                {QStringLiteral("finalDirectory"), QFileInfo(plan.finalDirectory.toLocalFile()).fileName()},
                {QStringLiteral("processingDirectory"), QFileInfo(folder).fileName()}});
    return plan;
}

// Holds are not counted: the set has one entry per folder, so holding twice and releasing once
// leaves the folder free. Recordings in progress use the same set, and a release here drops their
// entry too.
void TempCaptureManager::holdProcessingDirectories(const QStringList& folders, bool held) {
    QMutexLocker lock(&m_mutex);
    for (const QString& folder : folders) {
        if (held)
            m_activeProcessingDirectories.insert(standardized(folder));
        else
            m_activeProcessingDirectories.remove(standardized(folder));
    }
}

// Also true for the temporary folder itself and for paths that do not exist. Callers that need a
// file below the folder check further, as relativeTempPath does.
bool TempCaptureManager::isTempFile(const QUrl& url) const {
    const QString path = standardized(url.toLocalFile());
    const QString temp = standardized(m_tempCaptureDirectory.toLocalFile());
    return path == temp || isStrictlyInside(path, temp);
}

// Canonical paths resolve links, so a link under the root that points elsewhere is not accepted.
// The root itself does not count as a session folder.
bool TempCaptureManager::isRecordingProcessingSessionDirectory(const QUrl& url) const {
    const QString root = QFileInfo(m_recordingProcessingDirectory.toLocalFile()).canonicalFilePath();
    QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a folder already gone is
    // judged by its text. A missing root makes the answer false.
    if (path.isEmpty())
        path = standardized(url.toLocalFile());
    return !root.isEmpty() && isStrictlyInside(path, root);
}

void TempCaptureManager::deleteRecordingProcessingDirectory(const QUrl& url) {
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    const LogContext context{{QStringLiteral("directory"), name}};
    // This test stands before a recursive removal, so a wrong URL must end here; the root, which
    // holds every session, is refused as well.
    if (!isRecordingProcessingSessionDirectory(url)) {
        logWarning(
            DiagnosticLogCategory::recording,
            QStringLiteral("Recording processing directory cleanup skipped; path outside processing root"),
            context);
        return;
    }
    {
        QMutexLocker lock(&m_mutex);
        // Released before the existence check, so a folder that has already disappeared does not
        // stay in the set. If the removal below fails, a later sweep can consider what is left.
        m_activeProcessingDirectories.remove(standardized(url.toLocalFile()));
    }
    if (!QFileInfo::exists(url.toLocalFile()))
        return;
    if (QDir(url.toLocalFile()).removeRecursively())
        logDebug(DiagnosticLogCategory::recording, QStringLiteral("Recording processing directory cleaned"),
                 context);
    else
        logErrorMessage(DiagnosticLogCategory::recording,
                        QStringLiteral("Recording processing directory cleanup failed"), context);
}

std::optional<QString> TempCaptureManager::relativeTempPath(const QUrl& url) const {
    const QString temp = standardized(m_tempCaptureDirectory.toLocalFile());
    const QString path = standardized(url.toLocalFile());
    if (!isStrictlyInside(path, temp))
        return std::nullopt;
    // Skips the folder and its slash: with "/s/Captures" (11 characters), "/s/Captures/a/b.png" is
    // cut from position 12 and gives "a/b.png".
    const QString rest = path.mid(temp.size() + 1);
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

// Climbs from the given folder towards the temporary folder, removing each empty one, and stops at
// the first that is missing or still has content. The temporary folder itself stays.
void TempCaptureManager::pruneEmptyTempDirectories(const QString& startingAt) const {
    const QString temp = standardized(m_tempCaptureDirectory.toLocalFile());
    QString folder = standardized(startingAt);
    while (isStrictlyInside(folder, temp)) {
        QDir dir(folder);
        // Hidden and system entries are listed too, so a folder holding just a dot file counts as
        // in use.
        if (!dir.exists() ||
            !dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
            return;
        // If this removal fails, the folder remains an entry of its parent, and the next round
        // stops there.
        QDir().rmdir(folder);
        folder = QFileInfo(folder).path();
    }
}

// Does nothing without a store or without metadata for the file. A failed move is logged and the
// capture stays at its new place.
void TempCaptureManager::moveRecordingMetadataIfNeeded(const QUrl& from, const QUrl& to) {
    if (!m_deps.recordingMetadata || !m_deps.recordingMetadata->hasMetadata(from))
        return;
    const auto context = fileNameContext(to.fileName());
    if (auto moved = m_deps.recordingMetadata->move(from, to); moved)
        logDebug(DiagnosticLogCategory::recording,
                 QStringLiteral("Recording metadata moved with temp capture"), context);
    else
        logErrorMessage(DiagnosticLogCategory::recording,
                        QStringLiteral("Recording metadata move failed for temp capture: ") + moved.error(),
                        context);
}

// Returns the new URL, or nothing when the file stayed where it was. Metadata and folders are
// touched only after the file has moved, so a failed move leaves the capture and its metadata
// together.
std::optional<QUrl> TempCaptureManager::saveToExportLocation(const QUrl& tempURL) {
    const QString name = tempURL.fileName();
    if (!isTempFile(tempURL)) {
        captureSystemLog(DiagnosticLogLevel::error, kTempLogger,
                         QStringLiteral("saveToExportLocation called on non-temp file: %1").arg(name));
        logWarning(DiagnosticLogCategory::fileAccess,
                   QStringLiteral("Temp capture save skipped; source is not a temp file"),
                   fileNameContext(name));
        return std::nullopt;
    }
    const QUrl exportFolder = m_deps.fileAccess->resolvedExportDirectoryURL();
    const auto relative = relativeTempPath(tempURL);
    // Catches the temporary folder itself, which passes isTempFile but has no path below it.
    if (!relative) {
        logWarning(DiagnosticLogCategory::fileAccess,
                   QStringLiteral("Temp capture save skipped; source has no relative temp path"),
                   fileNameContext(name));
        return std::nullopt;
    }
    // Subfolders are kept: "a/b.png" under the temporary folder becomes "a/b.png" under the export
    // folder, so its parent is created first.
    const QString destination = QDir(exportFolder.toLocalFile()).filePath(*relative);
    QDir().mkpath(QFileInfo(destination).path());
    // Never replaces a file already at the destination.
    auto moved = FileOperations::moveWithoutReplacing(tempURL.toLocalFile(), destination);
    if (!moved) {
        captureSystemLog(DiagnosticLogLevel::error, kTempLogger,
                         QStringLiteral("Failed to save temp file: %1").arg(moved.error().message));
        logErrorMessage(DiagnosticLogCategory::fileAccess,
                        QStringLiteral("Temp capture save to export failed"), fileNameContext(name));
        return std::nullopt;
    }
    const QUrl destinationURL = QUrl::fromLocalFile(destination);
    moveRecordingMetadataIfNeeded(tempURL, destinationURL);
    // Must follow the move, since until then the file keeps its folder from being empty.
    pruneEmptyTempDirectories(QFileInfo(tempURL.toLocalFile()).path());
    captureSystemLog(DiagnosticLogLevel::info, kTempLogger,
                     QStringLiteral("Saved temp file to export: %1").arg(destinationURL.fileName()));
    logInfo(DiagnosticLogCategory::fileAccess, QStringLiteral("Temp capture saved to export"),
            fileNameContext(destinationURL.fileName()));
    return destinationURL;
}

// A URL outside the temporary folder is ignored without a log entry. A file that is already
// missing takes the failure branch, and its metadata is then left alone.
void TempCaptureManager::deleteTempFile(const QUrl& url) {
    if (!isTempFile(url))
        return;
    QFile file(url.toLocalFile());
    if (file.remove()) {
        if (m_deps.recordingMetadata)
            (void)m_deps.recordingMetadata->remove(url);
        pruneEmptyTempDirectories(QFileInfo(url.toLocalFile()).path());
        captureSystemLog(DiagnosticLogLevel::debug, kTempLogger,
                         QStringLiteral("Deleted temp file: %1").arg(url.fileName()));
        logInfo(DiagnosticLogCategory::fileAccess, QStringLiteral("Temp capture deleted"),
                fileNameContext(url.fileName()));
    } else {
        captureSystemLog(DiagnosticLogLevel::error, kTempLogger,
                         QStringLiteral("Failed to delete temp file: %1").arg(file.errorString()));
        logErrorMessage(DiagnosticLogCategory::fileAccess, QStringLiteral("Temp capture delete failed"),
                        fileNameContext(url.fileName()));
    }
}

// Only the last extension is split off: "clip.1.mp4" gives the base "clip.1" and "mp4". A name
// without an extension gets "mov".
QUrl TempCaptureManager::makeRecoveredRecordingURL(const QUrl& url) const {
    const QFileInfo info(url.toLocalFile());
    const QString ext = info.suffix().isEmpty() ? QStringLiteral("mov") : info.suffix();
    return CaptureOutputNaming::makeUniqueFileURL(m_tempCaptureDirectory, info.completeBaseName(), ext);
}

// Judges by age alone; whether a history record exists is asked by the sweep before this. With
// history off, or for something that is not an existing file, nothing is preserved.
bool TempCaptureManager::shouldPreserveForHistoryRetention(const QString& path, bool historyEnabled) const {
    if (!historyEnabled)
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    const qint64 days = m_deps.defaults->integer(HistorySettings::retentionDays.name());
    // Zero days means no limit, so the file is kept whatever its date.
    if (days == 0)
        return true;
    QDateTime date = info.lastModified();
    if (!date.isValid())
        date = info.birthTime();
    if (!date.isValid())
        return false; // unreadable dates count as older than any window
    // With 7 days the cutoff is 604800 seconds ago: a file modified 6 days ago is kept, one from 8
    // days ago is not.
    return date >= QDateTime::currentDateTime().addSecs(-days * 86400);
}

// Each file passes a chain of reasons to keep it, and one that meets none is deleted. Without a
// valid date the test on the last write is skipped.
void TempCaptureManager::cleanupOrphanedFiles(const QDateTime& writtenBefore) {
    const QString temp = standardized(m_tempCaptureDirectory.toLocalFile());
    if (!QFileInfo(temp).isDir()) {
        logWarning(DiagnosticLogCategory::fileAccess,
                   QStringLiteral("Temp capture startup cleanup failed to list directory"));
        return;
    }
    // The recording metadata store lives here but describes recordings kept anywhere: its files
    // are not orphans. Neither is the processing folder of a recording still in progress.
    const QString metadataFolder = QDir(temp).filePath(recordingMetadataFolderName);
    QSet<QString> active;
    {
        QMutexLocker lock(&m_mutex);
        // A copy, so the mutex is not held during the walk over the disk. Folders held after this
        // point are not seen by this run.
        active = m_activeProcessingDirectories;
    }
    const bool historyEnabled = HistorySettings::enabled.read(*m_deps.defaults);
    const bool databaseAvailable = m_deps.history && m_deps.history->isDatabaseAvailable();

    int removed = 0, keptWithRecord = 0, keptRecent = 0;
    std::vector<QString> parents;
    QDirIterator it(temp, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = standardized(it.next());
        const QFileInfo info(path);
        // isFile() follows links, so they are tested separately; links and dot files stay and
        // enter none of the counts.
        if (info.fileName().startsWith(u'.') || !info.isFile() || info.isSymLink())
            continue;
        if (writtenBefore.isValid() && info.lastModified() >= writtenBefore)
            continue;
        if (isStrictlyInside(path, metadataFolder))
            continue;
        if (std::any_of(active.begin(), active.end(),
                        [&](const QString& a) { return isStrictlyInside(path, a); }))
            continue;
        // A record keeps the file whatever its age, and even when history is turned off.
        if (databaseAvailable && m_deps.history->hasRecord(path)) {
            ++keptWithRecord;
            continue;
        }
        // Without the database there is no telling which files have records, so with history on
        // they are all kept.
        if (!databaseAvailable && historyEnabled) {
            ++keptRecent;
            continue;
        }
        // Reached with a readable database that has no record of the file, or with history off,
        // where the answer is false and the file goes.
        if (shouldPreserveForHistoryRetention(path, historyEnabled)) {
            ++keptRecent;
            continue;
        }
        if (QFile::remove(path)) {
            if (m_deps.recordingMetadata)
                (void)m_deps.recordingMetadata->remove(QUrl::fromLocalFile(path));
            // Folders are pruned after the walk, so none disappears under the iterator. A parent
            // listed twice does no harm: the second call finds it missing or in use.
            parents.push_back(info.path());
            ++removed;
        } else {
            captureSystemLog(DiagnosticLogLevel::error, kTempLogger,
                             QStringLiteral("Failed to cleanup orphan: %1").arg(info.fileName()));
            logErrorMessage(DiagnosticLogCategory::fileAccess,
                            QStringLiteral("Temp capture startup cleanup failed to delete orphan"),
                            fileNameContext(info.fileName()));
        }
    }
    for (const QString& parent : parents)
        pruneEmptyTempDirectories(parent);
    const auto summary = [](int count, const QString& message) {
        if (count > 0)
            logInfo(DiagnosticLogCategory::lifecycle, message,
                    LogContext{{QStringLiteral("fileCount"), QString::number(count)}});
    };
    if (removed > 0)
        captureSystemLog(DiagnosticLogLevel::info, kTempLogger,
                         QStringLiteral("Cleaned up %1 orphaned temp capture file(s)").arg(removed));
    if (keptWithRecord > 0)
        captureSystemLog(
            DiagnosticLogLevel::info, kTempLogger,
            QStringLiteral("Preserved %1 temp file(s) with active history records").arg(keptWithRecord));
    // This count also includes files kept because the database was unavailable, whatever their
    // age.
    if (keptRecent > 0)
        captureSystemLog(DiagnosticLogLevel::info, kTempLogger,
                         QStringLiteral("Preserved %1 recent temp file(s) within history retention window")
                             .arg(keptRecent));
    summary(removed, QStringLiteral("Temp capture startup cleanup removed orphaned files"));
    summary(keptWithRecord,
            QStringLiteral("Temp capture startup cleanup preserved files with history records"));
    summary(keptRecent,
            QStringLiteral(
                "Temp capture startup cleanup preserved recent files within history retention window"));
}
