/*
 * Creates, checks, fills and empties one directory on disk. The operations that hand out or delete
 * entries first call path(), which makes the directory if needed and yields its name only once the
 * privacy check passes, so a failure there ends them with nullopt or, in sweep(), with nothing
 * removed. No state is kept between calls: the location is worked out and checked anew each time.
 */
#include "SharedRenderFolder.h"

#include "AppPaths.h"
#include "FileOperations.h"
#include "PrivateFolder.h"
#include "RuntimeDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>

namespace SharedRenderFolder {

namespace {

QString folderName() {
    const std::string display = RuntimeDirectory::displayTag();
    return display.empty() ? QStringLiteral("zurivedizoduvu-renders")
                           : QStringLiteral("zurivedizoduvu-renders-") + QString::fromStdString(display);
}

} // namespace

std::optional<QString> path() {
    const std::optional<QString> runtime = AppPaths::runtimeDir();
    const QString parent = runtime ? *runtime : AppPaths::cachesFolder();
    if (!QDir().mkpath(parent))
        return std::nullopt;
    const QString folder = QDir(parent).filePath(folderName());
    const QByteArray encoded = QFile::encodeName(folder);
    // An existing entry is no failure here, since the folder outlasts a single call. Whether it
    // may be used is left to the isPrivate() check, which must therefore stay after this step.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (!PrivateFolder::isPrivate(folder))
        return std::nullopt;
    return folder;
}

std::optional<QString> reserveFile(const QString& prefix, const QString& suffix) {
    const auto folder = path();
    if (!folder)
        return std::nullopt;
    const QString file = QDir(*folder).filePath(
        prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + suffix);
    if (!FileOperations::reserveNewFile(file))
        return std::nullopt;
    restrictToOwner(file);
    return file;
}

std::optional<QString> makeSubfolder(const QString& prefix) {
    const auto folder = path();
    if (!folder)
        return std::nullopt;
    QTemporaryDir made(QDir(*folder).filePath(prefix + QStringLiteral("XXXXXX")));
    if (!made.isValid())
        return std::nullopt;
    // QTemporaryDir deletes its directory when destroyed, so without this the caller would get the
    // path of a folder already gone.
    made.setAutoRemove(false);
    return made.path();
}

void restrictToOwner(const QString& filePath) {
    QFile::setPermissions(filePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void sweep() {
    const auto folder = path();
    if (!folder)
        return;
    for (const QFileInfo& entry :
         QDir(*folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A link goes, never what it points to.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

} // namespace SharedRenderFolder
