#include "AppPaths.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {

static QString fromEnv(const char* name, const QString& fallbackUnderHome) {
    const QString value = qEnvironmentVariable(name);
    // XDG base directories ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir(homeDir()).filePath(fallbackUnderHome);
}

QString homeDir() {
    const QString home = qEnvironmentVariable("HOME");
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
    const QString value = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    // The name is predictable, so another local user may have made it first: use it only when it is
    // our own private directory (lstat, so a symbolic link to one does not count either).
    const QString dir = QDir::temp().filePath(QStringLiteral("zurivedizoduvu-runtime-%1").arg(::getuid()));
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return dir;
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
