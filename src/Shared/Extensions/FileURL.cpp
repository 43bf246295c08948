/*
 * Cleans, splits and tests local paths. The name helpers build on standardizedPath() and work on
 * text alone; only itemExists() and isRealDirectory() ask the file system.
 */
#include "FileURL.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace FileURL {

QString standardizedPath(const QString& path) {
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(path);
}

QUrl standardized(const QUrl& url) {
    if (!url.isLocalFile())
        return url;
    return QUrl::fromLocalFile(standardizedPath(url.toLocalFile()));
}

QString localPath(const QUrl& url) {
    return url.isLocalFile() ? standardizedPath(url.toLocalFile()) : QString();
}

QUrl fromPath(const QString& path) {
    return QUrl::fromLocalFile(standardizedPath(path));
}

QString lastPathComponent(const QString& path) {
    QString clean = standardizedPath(path);
    // The root has nothing after its slash, so the section below would be empty.
    if (clean == QLatin1String("/"))
        return clean;
    return clean.section(QLatin1Char('/'), -1);
}

QString pathExtension(const QString& path) {
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1), a leading dot (0) and a trailing one. "archive.tar.gz" gives "gz".
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

// Expects a name without a trailing slash, because the cut is counted from the end of the string
// as given.
QString deletingPathExtension(const QString& name) {
    const QString ext = pathExtension(name);
    return ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
}

// Also false when lstat fails for another reason, such as a parent folder that may not be
// searched.
bool itemExists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isRealDirectory(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isPermissionDenied(int errnoValue) {
    return errnoValue == EACCES || errnoValue == EPERM;
}

bool isPermissionDenied(const FileOperationError& error) {
    return error.code == FileOperationError::Code::PermissionDenied;
}

} // namespace FileURL
