/*
 * Derives the configuration folder and file from the environment, and shortens or expands paths
 * below the home folder. The overloads without a home argument build on userHomeDirectory,
 * directly or through configHomeDirectory. Nothing is cached, so a changed variable shows in the
 * next call.
 */
#include "ZelkConfigurationPaths.h"

#include <QDir>
#include <pwd.h>
#include <unistd.h>

namespace ZelkConfigurationPaths {

QString userHomeDirectory() {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    if (const passwd* record = ::getpwuid(::getuid()); record && record->pw_dir && *record->pw_dir)
        return QDir::cleanPath(QString::fromLocal8Bit(record->pw_dir));
    return QDir::homePath();
}

QString configHomeDirectory() {
    const QString value = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir(userHomeDirectory()).filePath(QStringLiteral(".config"));
}

QUrl suggestedConfigDirectoryURL() {
    return QUrl::fromLocalFile(QDir(configHomeDirectory()).filePath(directoryName));
}

QUrl suggestedConfigDirectoryURL(const QString& home) {
    return QUrl::fromLocalFile(QDir(home).filePath(QStringLiteral(".config/") + directoryName));
}

QUrl suggestedConfigURL() {
    return QUrl::fromLocalFile(QDir(suggestedConfigDirectoryURL().toLocalFile()).filePath(fileName));
}

QUrl suggestedConfigURL(const QString& home) {
    return QUrl::fromLocalFile(QDir(suggestedConfigDirectoryURL(home).toLocalFile()).filePath(fileName));
}

QString collapsingHomePath(const QString& path) {
    return collapsingHomePath(path, userHomeDirectory());
}

QString collapsingHomePath(const QString& path, const QString& home) {
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The closing slash keeps siblings apart: with home /home/ab, /home/ab/x becomes ~/x but
    // /home/abc/x stays whole.
    const QString prefix = home.endsWith(u'/') ? home : home + u'/';
    if (path.startsWith(prefix))
        return QStringLiteral("~/") + path.mid(prefix.size());
    return path;
}

QString expandedUserPath(const QString& path) {
    return expandedUserPath(path, userHomeDirectory());
}

QString expandedUserPath(const QString& path, const QString& home) {
    if (!path.startsWith(QStringLiteral("~/")))
        return path;
    // Both characters of "~/" are dropped; with the slash left in, QDir::filePath would see an
    // absolute path and ignore home.
    return QDir(home).filePath(path.mid(2));
}

} // namespace ZelkConfigurationPaths
