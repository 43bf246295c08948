/*
 * Reads user files under a size cap and keeps dated copies of them beside the original. setAside()
 * moves a file to such a name and keepCopy() writes given bytes to one; both take the name from
 * keptName(), whose layout pruneSetAside() relies on to find and order the entries it deletes. A
 * change to that layout therefore has to be made in all of these together.
 */
#include "UserFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace UserFiles {

namespace {

UserFileError errorOf(UserFileError::Code code, QString message) {
    return {code, std::move(message)};
}

QString systemText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    return QStringLiteral("not a regular file");
}

} // namespace

std::expected<QByteArray, UserFileError> read(const QString& path, qint64 maxBytes) {
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, since later calls may overwrite errno; the branches below do the same
        // before close().
        const int err = errno;
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        return std::unexpected(errorOf(err == ENOENT || err == ENOTDIR ? UserFileError::Code::notFound
                                                                       : UserFileError::Code::unreadable,
                                       systemText(err)));
    }
    struct stat info {};
    // Asks about the open descriptor, not the path, so the type and size belong to the file that
    // will be read even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        const int err = errno;
        ::close(fd);
        return std::unexpected(errorOf(UserFileError::Code::unreadable, systemText(err)));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(errorOf(UserFileError::Code::notRegularFile, kindOf(info.st_mode)));
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        return std::unexpected(errorOf(UserFileError::Code::tooLarge, QString::number(info.st_size)));
    }
    QByteArray bytes;
    // One byte more than the reported size: a 10-byte file fills 10 of 11 bytes and the next read
    // returns 0, so the end is found without growing the buffer.
    bytes.resize(qsizetype(std::min<qint64>(info.st_size, maxBytes) + 1));
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // Grown while read: take one more byte's worth of room, up to one past the cap.
            if (filled > maxBytes)
                break;
            // The room doubles up to one past the cap. With a cap of 100, a growing file that
            // began at 10 bytes gets 11, 22, 44, 88, then 101; filling the last one proves it too
            // large.
            bytes.resize(qsizetype(std::min<qint64>(filled * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return std::unexpected(errorOf(UserFileError::Code::unreadable, systemText(err)));
        }
        if (n == 0)
            break;
        filled += n;
    }
    ::close(fd);
    if (filled > maxBytes)
        return std::unexpected(errorOf(UserFileError::Code::tooLarge, QString::number(filled)));
    bytes.truncate(qsizetype(filled));
    return bytes;
}

namespace {
// Builds path.tag-stamp for the first try and adds -2, -3 and so on for later ones. The stamp
// itself holds no dash, which lets pruneSetAside() split off the count.
QString keptName(const QString& path, const QString& tag, qint64 n) {
    static const QString format = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");
    const QString stamp = QDateTime::currentDateTimeUtc().toString(format);
    return path + u'.' + tag + u'-' + stamp + (n == 1 ? QString() : u'-' + QString::number(n));
}
} // namespace

std::expected<QString, FileOperationError> setAside(const QString& path, const QString& tag) {
    for (qint64 n = 1;; ++n) {
        const QString aside = keptName(path, tag, n);
        const auto moved = FileOperations::moveWithoutReplacing(path, aside);
        if (moved)
            return aside;
        // Only a taken name is worth another try; any other error would recur. The hundredth
        // failure is returned as it is.
        if (moved.error().code != FileOperationError::Code::AlreadyExists || n >= 100)
            return std::unexpected(moved.error());
    }
}

void pruneSetAside(const QString& path, const QString& tag, int keep) {
    const QFileInfo info(path);
    const QDir folder = info.dir();
    // Newest by when each was set aside (a move changes the entry's status time), then by the name's
    // time and count: those times are to the second, and a count freed by a prune is taken again.
    struct Kept {
        QString path;
        std::timespec changed{};
        QString stamp;
        qint64 n = 1;
    };
    const QString prefix = info.fileName() + u'.' + tag + u'-';
    QList<Kept> kept;
    for (const QString& name : folder.entryList({prefix + u'*'}, QDir::AllEntries | QDir::Hidden |
                                                                     QDir::System | QDir::NoDotAndDotDot)) {
        struct stat status {};
        const QString aside = folder.filePath(name);
        const QString rest = name.mid(prefix.size());
        const qsizetype dash = rest.indexOf(u'-');
        // lstat() describes a link itself, not its target, and an entry that has vanished since
        // the listing is skipped. Without a dash, left(-1) returns the whole rest as the stamp and
        // the count is 1.
        if (::lstat(QFile::encodeName(aside).constData(), &status) == 0)
            kept.append(
                {aside, status.st_ctim, rest.left(dash), dash < 0 ? 1 : rest.mid(dash + 1).toLongLong()});
    }
    std::ranges::sort(kept, [](const Kept& a, const Kept& b) {
        // Greater-than puts the newest first, so the entries to keep are at the front.
        return std::tie(a.changed.tv_sec, a.changed.tv_nsec, a.stamp, a.n) >
               std::tie(b.changed.tv_sec, b.changed.tv_nsec, b.stamp, b.n);
    });
    // With keep = 2 and five entries, those at 2, 3 and 4 go. A negative keep counts as 0 and
    // removes them all.
    for (qsizetype i = std::max(keep, 0); i < kept.size(); ++i) {
        const QFileInfo entry(kept[i].path);
        if (entry.isDir() && !entry.isSymLink())
            QDir(kept[i].path).removeRecursively();
        else
            QFile::remove(kept[i].path);
    }
}

std::expected<KeptCopy, FileOperationError> keepCopy(const QString& path, const QString& tag,
                                                     const QByteArray& bytes) {
    const QFileInfo info(path);
    const QDir folder = info.dir();
    for (const QString& name :
         folder.entryList({info.fileName() + u'.' + tag + QStringLiteral("-*")}, QDir::Files, QDir::Name)) {
        // Capping the read at the size of the new bytes turns away longer files before their
        // content is read. A match returns the existing copy with false, so repeated calls with
        // the same content do not pile up files.
        const auto existing = read(folder.filePath(name), bytes.size());
        if (existing && *existing == bytes)
            return KeptCopy{folder.filePath(name), false};
    }
    const auto written =
        FileOperations::writeNewFile([&](qint64 n) { return keptName(path, tag, n); }, bytes);
    if (!written)
        return std::unexpected(written.error());
    return KeptCopy{*written, true};
}

} // namespace UserFiles
