/*
 * Resolves the XDG base folders from the environment, read anew at each call, and appends the
 * application's folder names to them. The runtime folder alone comes from RuntimeDirectory and may
 * be absent.
 */
#include "AppPaths.h"

#include "RuntimeDirectory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace AppPaths {

// With HOME=/home/u, an unset, empty or relative XDG_CACHE_HOME gives /home/u/.cache, while
// /tmp/c/../d gives /tmp/d.
static QString fromEnv(const char* name, const QString& fallbackUnderHome) {
    const QString value = qEnvironmentVariable(name);
    // XDG base directories ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir(homeDir()).filePath(fallbackUnderHome);
}

QString homeDir() {
    const QString home = qEnvironmentVariable("HOME");
    // An unset HOME reads as an empty string, so both cases take Qt's default.
    return home.isEmpty() ? QDir::homePath() : QDir::cleanPath(home);
}

QString configHome() {
    return fromEnv("XDG_CONFIG_HOME", QStringLiteral(".config"));
}
QString dataHome() {
    return fromEnv("XDG_DATA_HOME", QStringLiteral(".local/share"));
}
QString stateHome() {
    return fromEnv("XDG_STATE_HOME", QStringLiteral(".local/state"));
}
QString cacheHome() {
    return fromEnv("XDG_CACHE_HOME", QStringLiteral(".cache"));
}

std::optional<QString> runtimeDir() {
    const std::optional<std::string> dir = RuntimeDirectory::path();
    if (!dir)
        return std::nullopt;
    // The path arrives as raw bytes in the file system's encoding, hence decodeName().
    return QFile::decodeName(QByteArray::fromStdString(*dir));
}

QString applicationSupport() {
    return QDir(dataHome()).filePath(QStringLiteral("Zelk Rovozizoro"));
}
QString logsFolder() {
    return QDir(stateHome()).filePath(QStringLiteral("ZuriVedizoduvu"));
}
QString cachesFolder() {
    return QDir(cacheHome()).filePath(QStringLiteral("zurivedizoduvu"));
}

} // namespace AppPaths
