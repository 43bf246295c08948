/*
 * Runs the retention sweep over the history's rows and files. A sweep notes the temporary files of
 * the rows about to go, lets the store delete those rows, and then deletes the noted files that no
 * remaining row names. A second read of the table decides which thumbnails and annotation sidecars
 * are orphans. The order matters, because a deleted row can no longer tell its path and a row
 * still present would protect its file. When a read fails, the files that depend on it are kept.
 */
#include "CaptureHistoryRetentionService.h"

#include "AnnotationSessionCleaning.h"
#include "CaptureHistoryStore.h"
#include "HistorySettings.h"
#include "HistoryThumbnailGenerator.h"
#include "Platform/Foundation/AppPaths.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Services/Diagnostics/DiagnosticLogger.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <filesystem>

namespace {

constexpr auto category = DiagnosticLogCategory::history;

// Makes the path absolute and removes ".", ".." and doubled slashes as text; symbolic links are
// not resolved. The path need not exist.
QString standardized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

DiagnosticError fileError(const std::error_code& ec) {
    return {QStringLiteral("NSPOSIXErrorDomain"), ec.value(), QString::fromStdString(ec.message()),
            std::nullopt};
}

// QFileInfo::exists is false for a link whose target is gone, so links are asked about separately;
// otherwise such a link would never be removed.
bool itemExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

// A null store or null settings fall back to the shared ones. A null sidecar store stays null and
// an empty folder stays empty, which turns off the cleanup that needs them. The timer is set up
// here but does not run until start().
CaptureHistoryRetentionService::CaptureHistoryRetentionService(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    if (!m_deps.store)
        m_deps.store = &CaptureHistoryStore::shared();
    if (!m_deps.userDefaults)
        m_deps.userDefaults = &UserDefaults::standard();
    m_timer.setInterval(sweepIntervalMs);
    // The timer does not sweep inside its own callback but queues the sweep through
    // MainThread::async, the same way start() queues the first one.
    connect(&m_timer, &QTimer::timeout, this, [this] { MainThread::async(this, [this] { sweep(); }); });
}

// Built once, on first use, and never deleted. It gets no sidecar store, so sidecars stay
// untouched until setAnnotationSessionStore is called.
CaptureHistoryRetentionService& CaptureHistoryRetentionService::shared() {
    static CaptureHistoryRetentionService* service = [] {
        Dependencies deps;
        deps.store = &CaptureHistoryStore::shared();
        deps.userDefaults = &UserDefaults::standard();
        deps.tempCaptureDirectory = defaultTempCaptureDirectory();
        deps.thumbnailsDirectory = HistoryThumbnailGenerator::shared().thumbnailsDirectory();
        return new CaptureHistoryRetentionService(std::move(deps));
    }();
    return *service;
}

QString CaptureHistoryRetentionService::defaultTempCaptureDirectory() {
    return QDir(AppPaths::applicationSupport()).filePath(QStringLiteral("Captures"));
}

// Both paths are standardized first, so "/data/Captures/../a.png" becomes "/data/a.png" and is
// outside "/data/Captures". The folder itself counts as inside.
bool CaptureHistoryRetentionService::isTempFile(const QString& path, const QString& tempCaptureDirectory) {
    // Without a configured folder nothing counts as temporary, so a sweep deletes no capture file.
    if (tempCaptureDirectory.isEmpty())
        return false;
    const QString file = standardized(path);
    const QString folder = standardized(tempCaptureDirectory);
    // The slash keeps sibling folders out: "/data/Captures2/a.png" begins with "/data/Captures"
    // but not with "/data/Captures/".
    return file == folder || file.startsWith(folder + QLatin1Char('/'));
}

// A second call queues another sweep and restarts the timer's interval.
void CaptureHistoryRetentionService::start() {
    MainThread::async(this, [this] { sweep(); });
    m_timer.start();
    DiagnosticLogger::shared().log(DiagnosticLogLevel::info, category,
                                   QStringLiteral("Capture history retention service started"));
}

void CaptureHistoryRetentionService::sweep() {
    CaptureHistoryStore& store = *m_deps.store;
    // The sweep at start-up and the hourly ones are the database's last use for a while: an idle
    // instance holds no SQLite.
    const auto release = qScopeGuard([&store] { store.closeDatabaseUntilNeeded(); });
    // With the history switched off the sweep leaves rows and files as they are. The guard above
    // still runs on this return and the next.
    if (!zurivedizoduvuHistoryEnabled(*m_deps.userDefaults)) {
        DiagnosticLogger::shared().log(
            DiagnosticLogLevel::debug, category,
            QStringLiteral("Capture history retention sweep skipped; history disabled"));
        return;
    }
    // More than a query: the store tries to open the database again here if it has none.
    if (!store.isDatabaseAvailable()) {
        DiagnosticLogger::shared().log(
            DiagnosticLogLevel::warning, category,
            QStringLiteral("Capture history retention sweep skipped; database unavailable"));
        return;
    }
    // For both settings a value of zero or less turns that limit off.
    const qint64 days = m_deps.userDefaults->integer(HistorySettings::retentionDays.name());
    const qint64 maxCount = m_deps.userDefaults->integer(HistorySettings::maxCount.name());
    DiagnosticLogger::shared().log(DiagnosticLogLevel::info, category,
                                   QStringLiteral("Capture history retention sweep started"),
                                   LogContext{{QStringLiteral("days"), QString::number(days)},
                                              {QStringLiteral("maxCount"), QString::number(maxCount)}});

    // The rows come from the database, not the published list: right after launch that list is
    // still empty, and every file would look unreferenced.
    QStringList paths;
    // A failed read leaves the list empty, so no capture file is deleted in this sweep.
    if (auto before = store.fetchAllRecords())
        paths = collectTempFilePathsForRecordsToDelete(days, maxCount, *before);
    DiagnosticLogger::shared().log(DiagnosticLogLevel::debug, category,
                                   QStringLiteral("Capture history retention collected temp files"),
                                   LogContext{{QStringLiteral("fileCount"), QString::number(paths.size())}});
    if (days > 0)
        store.removeOlderThan(days);
    if (maxCount > 0)
        store.trimToMaxCount(maxCount);
    // Must follow both removals, because a file goes only once no row names it.
    deleteUnreferencedTempFiles(paths);

    // Read again after the removals, so that the removed rows' thumbnails and sidecars go now.
    const auto remaining = store.isDatabaseAvailable() ? store.fetchAllRecords() : std::nullopt;
    cleanupOrphanedThumbnails(remaining);
    cleanupOrphanedAnnotationSessions(remaining);
    DiagnosticLogger::shared().log(
        DiagnosticLogLevel::info, category, QStringLiteral("Capture history retention sweep completed"),
        LogContext{{QStringLiteral("tempFileCandidates"), QString::number(paths.size())}});
}

// Predicts which rows removeOlderThan and trimToMaxCount will delete, and returns the paths of
// those in the temporary folder. A wrong guess does no harm to a file in use:
// deleteUnreferencedTempFiles asks the database again about each path.
QStringList CaptureHistoryRetentionService::collectTempFilePathsForRecordsToDelete(
    qint64 retentionDays, qint64 maxCount, const QList<CaptureHistoryRecord>& records) const {
    QStringList paths;
    const auto isTemp = [&](const CaptureHistoryRecord& r) {
        return isTempFile(r.filePath, m_deps.tempCaptureDirectory);
    };
    if (retentionDays >= 1) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime earliest(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
        // Compared in days before multiplying, so a huge setting can neither overflow nor reach
        // before year 1. One million days, about 2700 years, is beyond that, and the cutoff
        // becomes year 1, older than any capture.
        const bool beyondAnyDate = retentionDays > earliest.secsTo(now) / 86400;
        const QDateTime cutoff = beyondAnyDate ? earliest : now.addSecs(-retentionDays * 86400);
        for (const auto& record : records)
            if (isTemp(record) && record.capturedAt < cutoff)
                paths << record.filePath;
    }
    // With 5 records and a maximum of 3, indexes 3 and 4 are surplus. This agrees with
    // trimToMaxCount, which drops the oldest rows, only while the list comes newest first.
    if (maxCount >= 1 && maxCount < records.size()) {
        for (qsizetype i = qsizetype(maxCount); i < records.size(); ++i) {
            const auto& record = records[i];
            // A record can be both too old and surplus; its path is listed once.
            if (isTemp(record) && !paths.contains(record.filePath))
                paths << record.filePath;
        }
    }
    return paths;
}

// Several rows may share one file, so the file stays until the last of them is gone.
void CaptureHistoryRetentionService::deleteUnreferencedTempFiles(const QStringList& paths) {
    CaptureHistoryStore& store = *m_deps.store;
    if (!store.isDatabaseAvailable() || paths.isEmpty())
        return;
    for (const QString& path : paths) {
        // The folder is tested again right before deleting, so this method keeps its limit
        // whatever list it is given.
        if (!isTempFile(path, m_deps.tempCaptureDirectory))
            continue;
        // A failed query keeps the file: only a row count of zero makes it unreferenced.
        const std::optional<bool> referenced = store.recordExists(path);
        if (!referenced || *referenced)
            continue;
        if (!itemExists(path))
            continue;
        std::error_code ec;
        // The error_code overload reports failure without throwing, so one file that cannot be
        // deleted does not stop the rest. A symbolic link is removed itself, not its target.
        std::filesystem::remove(std::filesystem::path(QFile::encodeName(path).toStdString()), ec);
        const LogContext context{{QStringLiteral("fileName"), QFileInfo(path).fileName()}};
        if (ec)
            DiagnosticLogger::shared().logError(
                category, fileError(ec), QStringLiteral("Capture history retention temp file delete failed"),
                context);
        else
            DiagnosticLogger::shared().log(DiagnosticLogLevel::debug, category,
                                           QStringLiteral("Capture history retention deleted temp file"),
                                           context);
    }
}

// Nothing and an empty list mean opposite things here: without a value the rows are unknown and
// the folder is left alone, while an empty list means no rows exist and every entry is an orphan.
void CaptureHistoryRetentionService::cleanupOrphanedThumbnails(
    const std::optional<QList<CaptureHistoryRecord>>& records) {
    if (!records) {
        DiagnosticLogger::shared().log(
            DiagnosticLogLevel::warning, category,
            QStringLiteral("Capture history orphan thumbnail cleanup skipped; database unavailable"));
        return;
    }
    const QDir dir(m_deps.thumbnailsDirectory);
    if (!dir.exists()) {
        DiagnosticLogger::shared().logError(
            category, fileError(std::make_error_code(std::errc::no_such_file_or_directory)),
            QStringLiteral("Capture history orphan thumbnail cleanup listing failed"));
        return;
    }
    QSet<QString> ids;
    for (const auto& record : *records)
        ids.insert(record.idString());
    // Hidden files and subfolders are listed too, so leftovers of any kind in this folder are
    // found.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    qint64 removed = 0;
    for (const QString& name : entries) {
        const QString stem = QFileInfo(name).completeBaseName();
        // An identifier's text is 36 characters long. "<id>.jpg" matches by its stem and
        // "<id>-2.jpg" by the dash at index 36. Searching from 36 skips the identifier's own
        // dashes; a shorter name gives -1 and is never cut.
        const qsizetype dash = name.indexOf(QLatin1Char('-'), 36);
        const bool belongs = ids.contains(stem) || (dash == 36 && ids.contains(name.left(36)));
        if (belongs)
            continue;
        // remove_all also takes subfolders with their content. A failure is logged and the loop
        // goes on with the next entry.
        std::error_code ec;
        std::filesystem::remove_all(
            std::filesystem::path(QFile::encodeName(dir.filePath(name)).toStdString()), ec);
        if (ec) {
            DiagnosticLogger::shared().logError(
                category, fileError(ec), QStringLiteral("Capture history orphan thumbnail delete failed"),
                LogContext{{QStringLiteral("fileName"), name}});
            continue;
        }
        ++removed;
    }
    if (removed > 0)
        DiagnosticLogger::shared().log(
            DiagnosticLogLevel::info, category, QStringLiteral("Capture history orphan thumbnails cleaned"),
            LogContext{{QStringLiteral("thumbnailCount"), QString::number(removed)}});
}

// As with thumbnails, an unknown set of rows skips the cleanup, since an empty set would make
// every sidecar an orphan.
void CaptureHistoryRetentionService::cleanupOrphanedAnnotationSessions(
    const std::optional<QList<CaptureHistoryRecord>>& records) {
    if (!records) {
        DiagnosticLogger::shared().log(
            DiagnosticLogLevel::warning, category,
            QStringLiteral("Capture history annotation session cleanup skipped; database unavailable"));
        return;
    }
    if (!m_deps.annotationSessionStore)
        return;
    QSet<QString> keep;
    // Records of other capture types are not put in the set, so a sidecar for such a file is not
    // kept.
    for (const auto& record : *records)
        if (record.captureType == CaptureHistoryType::screenshot)
            keep.insert(record.filePath);
    m_deps.annotationSessionStore->cleanup(keep);
}
