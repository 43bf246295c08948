/*
 * Judges a path with lstat, so a link is seen as itself and not as its target. make runs refusal,
 * creates the parents and then the folder, runs refusal again and only then touches the mode;
 * refusal ignores permission bits, which isPrivate alone reads.
 */
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFolder {

namespace {

std::optional<QString> refusalOf(const QString& path) {
    struct stat st {};
    // Nothing there yet is no refusal, since make can create it; any other failure, such as
    // EACCES, is one.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(QStringLiteral("cannot be read"));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("not a folder");
    if (st.st_uid != ::getuid())
        return QStringLiteral("another user's folder");
    return std::nullopt;
}

QString parentOf(const QString& path) {
    // cleanPath drops a trailing slash first: "/a/b/" gives "/a", where path() alone would give
    // "/a/b".
    return QFileInfo(QDir::cleanPath(path)).path();
}

} // namespace

bool isPrivate(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::optional<QString> refusal(const QString& path) {
    if (auto own = refusalOf(path))
        return QDir::toNativeSeparators(path) + QStringLiteral(" is ") + *own;
    const QString parent = parentOf(path);
    if (auto above = refusalOf(parent))
        return QDir::toNativeSeparators(parent) + QStringLiteral(" is ") + *above;
    return std::nullopt;
}

std::expected<void, QString> make(const QString& path) {
    if (auto refused = refusal(path))
        return std::unexpected(*refused);
    if (!QDir().mkpath(parentOf(path)))
        return std::unexpected(QStringLiteral("could not create %1").arg(parentOf(path)));
    const QByteArray encoded = QFile::encodeName(path);
    // EEXIST passes because the folder may be there from an earlier run.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(QStringLiteral("could not create %1").arg(path));
    // Made or met: what is there now is judged again, so a link planted meanwhile is refused too.
    if (auto refused = refusal(path))
        return std::unexpected(*refused);
    // A folder met with mode 0755 passes refusal but fails isPrivate, so it is narrowed here.
    if (!isPrivate(path) && ::chmod(encoded.constData(), 0700) != 0)
        return std::unexpected(QStringLiteral("could not make %1 private").arg(path));
    return {};
}

} // namespace PrivateFolder
