/*
 * Works out where the captures folder lies, creates it on request and adds up the bytes in it.
 * Each operation starts from capturesDirectoryURL(), which asks the base function anew, so no path
 * is cached between calls. Creating reports failures to the log and returns nothing; measuring
 * treats a missing folder as 0 bytes and runs the walk on a worker thread.
 */
#include "CaptureStorageManager.h"

#include "Platform/Foundation/AppPaths.h"
#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Extensions/ByteCountFormatter.h"
#include "Shared/Extensions/FileURL.h"
#include "Shared/Localization/Texts/CaptureStorage.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLocale>
#include <QtConcurrentRun>

#include <cerrno>
#include <cmath>
#include <cstring>

// An empty function is replaced by AppPaths::dataHome, so m_applicationSupportBase can be called
// without a check elsewhere.
CaptureStorageManager::CaptureStorageManager(std::function<QString()> applicationSupportBase)
    : m_applicationSupportBase(applicationSupportBase ? std::move(applicationSupportBase)
                                                      : std::function<QString()>(&AppPaths::dataHome)) {}

CaptureStorageManager& CaptureStorageManager::shared() {
    static CaptureStorageManager instance;
    return instance;
}

std::optional<QUrl> CaptureStorageManager::capturesDirectoryURL() const {
    const QString base = m_applicationSupportBase();
    // QDir treats an empty path as the working folder, so without this check the captures would
    // land wherever the process was started.
    if (base.isEmpty())
        return std::nullopt;
    return FileURL::fromPath(
        QDir(base).filePath(appSupportFolderName + QLatin1Char('/') + capturesFolderName));
}

// Returns the URL only when a folder is really there. Both ways to fail fill in `failure` and end
// in the one log call at the bottom.
std::optional<QUrl> CaptureStorageManager::ensureCapturesDirectory() const {
    auto url = capturesDirectoryURL();
    if (!url) {
        logErrorMessage(DiagnosticLogCategory::fileAccess,
                        QStringLiteral("Captures directory unavailable; Application Support URL missing"));
        return std::nullopt;
    }
    const QString path = FileURL::localPath(*url);
    const QFileInfo info(path);
    // isDir() follows symbolic links, so a link to a folder elsewhere is accepted as the captures
    // folder.
    if (info.isDir())
        return url;

    DiagnosticError failure{QStringLiteral("NSPOSIXErrorDomain"), 0, {}, {}};
    if (FileURL::itemExists(path)) {
        failure.code = ENOTDIR;
        failure.localizedDescription =
            QStringLiteral("A file that is not a folder is in the way of the captures folder");
    } else if (QDir().mkpath(path) && QFileInfo(path).isDir()) {
        logInfo(DiagnosticLogCategory::fileAccess, QStringLiteral("Captures directory created"),
                LogContext{{QStringLiteral("directory"), FileURL::lastPathComponent(path)}});
        return url;
    } else {
        // EIO stands in when errno is 0, so the logged failure does not carry the code for
        // success.
        failure.code = errno != 0 ? errno : EIO;
        failure.localizedDescription = QString::fromLocal8Bit(std::strerror(int(failure.code)));
    }
    DiagnosticLogger::shared().logError(DiagnosticLogCategory::fileAccess, failure,
                                        QStringLiteral("Captures directory creation failed"));
    return std::nullopt;
}

// Uses no member, which lets calculateCacheSize() run it on another thread. A missing folder
// yields no entries and so 0.
qint64 CaptureStorageManager::sizeOfFolder(const QString& path) {
    qint64 total = 0;
    // No hidden entries (and so nothing inside hidden folders), no symbolic links followed.
    QDirIterator it(path, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // The iterator lists links to files as well as folders, so both are dropped here: files of
        // 1000 and 2500 bytes plus a link to the second give 3500, not 6000.
        if (info.isSymLink() || !info.isFile())
            continue;
        total += info.size();
    }
    return total;
}

QCoro::Task<qint64> CaptureStorageManager::calculateCacheSize() const {
    const auto url = capturesDirectoryURL();
    if (!url)
        co_return 0;
    // The path is worked out before the walk starts and captured by value, so the worker does not
    // touch the manager.
    const QString path = FileURL::localPath(*url);
    if (!QFileInfo(path).isDir())
        co_return 0;
    // The future is a named local: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<qint64> walk = QtConcurrent::run([path] { return sizeOfFolder(path); });
    const qint64 size = co_await walk;
    co_return size;
}

QString CaptureStorageManager::formattedSize(qint64 bytes) {
    // Only exactly 0 gets the localized text; a single byte already goes through the formatter.
    if (bytes == 0)
        return L10n::CaptureStorage::empty();
    return ByteCountFormatter::string(bytes);
}
