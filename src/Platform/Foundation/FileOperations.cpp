/*
 * Reads, writes, copies and moves files through system calls that settle in one step whether a
 * name is free, instead of checking first and acting later. New content is completed in an unnamed
 * or hidden file and only then given its name. The searches for a free name try one candidate
 * after another and go on only when the name turns out to be taken. Moves begin with a rename and
 * come down to copying and removing when the file system offers nothing better.
 */
#include "FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileOperations {

// The code steers callers as well as describing the failure: firstFreeName() and
// moveUnderFreeName() try another name only at AlreadyExists, so moving an errno into or out of
// that group changes how they search.
FileOperationError errorFromErrno(int err) {
    FileOperationError e;
    e.message = QString::fromLocal8Bit(std::strerror(err));
    switch (err) {
    case EEXIST:
    case ENOTEMPTY:
        e.code = FileOperationError::Code::AlreadyExists;
        break;
    case ENOENT:
        e.code = FileOperationError::Code::NotFound;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        e.code = FileOperationError::Code::PermissionDenied;
        break;
    case EISDIR:
        e.code = FileOperationError::Code::IsDirectory;
        break;
    default:
        e.code = FileOperationError::Code::Other;
    }
    return e;
}

std::expected<QByteArray, FileOperationError> readRegularFile(const QString& path, qint64 maxBytes) {
    const QByteArray encoded = QFile::encodeName(path);
    // A link at the last component fails here with ELOOP, which errorFromErrno() reports as Other.
    // O_NONBLOCK matters for opening a FIFO and changes nothing for the reads of a regular file.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errorFromErrno(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(
            FileOperationError{FileOperationError::Code::Other, QStringLiteral("not a regular file")});
    }
    // Told before a byte is read; the reads below still stop a file that grows meanwhile.
    if (st.st_size > maxBytes) {
        ::close(fd);
        return std::unexpected(
            FileOperationError{FileOperationError::Code::Other, QStringLiteral("file too large")});
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close() may change errno, so the error of read() is kept first.
            const int err = errno;
            ::close(fd);
            return std::unexpected(errorFromErrno(err));
        }
        if (n == 0)
            break;
        // Tested before appending, so the result never exceeds the limit: with maxBytes 100, a
        // total of 100 bytes is accepted and 101 is refused.
        if (bytes.size() + n > maxBytes) {
            ::close(fd);
            return std::unexpected(
                FileOperationError{FileOperationError::Code::Other, QStringLiteral("file too large")});
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

std::expected<void, FileOperationError> writeAtomically(const QString& path, const QByteArray& data) {
    // With an empty function the other overload never answers false, so its bool carries nothing
    // and only the error is passed on.
    const auto written = writeAtomically(path, data, {});
    if (!written)
        return std::unexpected(written.error());
    return {};
}

std::expected<bool, FileOperationError> writeAtomically(const QString& path, const QByteArray& data,
                                                        const std::function<bool()>& stillWanted) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        // The open has already failed, so these checks only choose the code: a path that is a
        // folder gives IsDirectory, a missing parent folder NotFound.
        const QFileInfo info(path);
        if (info.isDir())
            return std::unexpected(
                FileOperationError{FileOperationError::Code::IsDirectory, file.errorString()});
        const auto code = file.error() == QFileDevice::PermissionsError
                              ? FileOperationError::Code::PermissionDenied
                          : !info.dir().exists() ? FileOperationError::Code::NotFound
                                                 : FileOperationError::Code::Other;
        return std::unexpected(FileOperationError{code, file.errorString()});
    }
    if (file.write(data) != data.size()) {
        FileOperationError e{FileOperationError::Code::Other, file.errorString()};
        file.cancelWriting();
        return std::unexpected(e);
    }
    if (stillWanted && !stillWanted()) {
        file.cancelWriting();
        file.commit(); // removes the temporary file
        // This false is a value, not an error, so a caller has to test the expected first and then
        // the bool inside it.
        return false;
    }
    if (!file.commit())
        return std::unexpected(FileOperationError{FileOperationError::Code::Other, file.errorString()});
    return true;
}

namespace {

// All of `data`, then fsync: the bytes are on disk before the file gets its name.
bool writeAndSync(int fd, const QByteArray& data) {
    // write() may take fewer bytes than offered. If 60 of 100 are taken, the next call offers the
    // remaining 40 from offset 60.
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

// Tells `beforeNaming` of `path` unless something is there already (its name is not ours to take).
void tellBeforeNaming(const std::function<void(const QString&)>& beforeNaming, const QString& path) {
    // lstat() looks at the entry itself, so a dangling link counts as taken. The name can still be
    // lost to another process after this look, so `beforeNaming` may hear of more than one name
    // before one is won.
    struct stat st {};
    if (beforeNaming && ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT)
        beforeNaming(path);
}

std::expected<QString, FileOperationError>
linkUnderFreeName(int fd, const std::function<QString(qint64)>& candidate,
                  const std::function<void(const QString&)>& beforeNaming) {
    // An O_TMPFILE file has no path to link from. Its entry under /proc/self/fd serves as one, and
    // AT_SYMLINK_FOLLOW makes linkat() link the open file, not the entry.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // The search has no upper limit, so `candidate` must give a different name for each n; a
    // constant name that is taken would keep it looping.
    for (qint64 n = 1;; ++n) {
        const QString path = candidate(n);
        tellBeforeNaming(beforeNaming, path);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(path).constData(),
                     AT_SYMLINK_FOLLOW) == 0)
            return path;
        if (errno != EEXIST)
            return std::unexpected(errorFromErrno(errno));
    }
}

std::expected<QString, FileOperationError>
moveUnderFreeName(const QString& from, const std::function<QString(qint64)>& candidate,
                  const std::function<void(const QString&)>& beforeNaming) {
    // The same search for a temporary file that has a name. A try that meets a taken name leaves
    // `from` in place, ready for the next one.
    for (qint64 n = 1;; ++n) {
        const QString path = candidate(n);
        tellBeforeNaming(beforeNaming, path);
        auto moved = moveWithoutReplacing(from, path);
        if (moved)
            return path;
        if (moved.error().code != FileOperationError::Code::AlreadyExists)
            return std::unexpected(moved.error());
    }
}

} // namespace

std::expected<QString, FileOperationError>
writeNewFile(const std::function<QString(qint64)>& candidate, const QByteArray& data,
             const std::function<void(const QString&)>& beforeNaming) {
    // The first candidate settles the folder for the temporary file, which keeps the later link or
    // rename within one file system.
    const QFileInfo first(candidate(1));
    const QByteArray folder = QFile::encodeName(first.absolutePath());
    // Linking later goes through /proc/self/fd, so without it the unnamed file could not get a
    // name. When /proc is not mounted, access() leaves ENOENT in errno, which the test further
    // down lets through to the hidden file.
    const int unnamed = ::access("/proc/self/fd", X_OK) == 0
                            ? ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644)
                            : -1;
    if (unnamed >= 0) {
        const bool written = writeAndSync(unnamed, data);
        const int err = errno;
        // The descriptor must stay open until the link exists: closing an unnamed file without one
        // frees its bytes, which is also the whole cleanup after a failure.
        std::expected<QString, FileOperationError> linked =
            written ? linkUnderFreeName(unnamed, candidate, beforeNaming)
                    : std::unexpected(errorFromErrno(err));
        ::close(unnamed);
        return linked;
    }
    // These errors can mean that the kernel or the file system lacks O_TMPFILE. ENOENT can also
    // mean that the folder is missing, so that is checked next before the hidden file is tried.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
        return std::unexpected(errorFromErrno(errno));
    if (!QFileInfo(first.absolutePath()).isDir())
        return std::unexpected(errorFromErrno(ENOENT));
    // A hidden name no capture takes; removed again on every failure.
    QByteArray temporary = folder + "/." + QFile::encodeName(first.fileName()) + ".XXXXXX";
    // mkostemp() fills in the six X's in place, so from here `temporary` holds the real name for
    // the move and for unlink().
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errorFromErrno(errno));
    // mkostemp() creates the file as 0600; the mode is set to 0644 before the file shows under its
    // final name.
    const bool written = writeAndSync(fd, data) && ::fchmod(fd, 0644) == 0;
    const int err = errno;
    ::close(fd);
    std::expected<QString, FileOperationError> moved =
        written ? moveUnderFreeName(QFile::decodeName(temporary), candidate, beforeNaming)
                : std::unexpected(errorFromErrno(err));
    if (!moved)
        ::unlink(temporary.constData());
    return moved;
}

std::expected<void, FileOperationError> writePrivately(const QString& path, const QByteArray& data) {
    const QFileInfo info(path);
    // mkostemp makes the file 0600; a hidden name, removed again on every failure.
    QByteArray temporary =
        QFile::encodeName(info.absolutePath()) + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";
    // The temporary file lies beside its destination because rename() works only within one file
    // system.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(errorFromErrno(errno));
    const bool written = writeAndSync(fd, data);
    int err = errno;
    ::close(fd);
    // rename() replaces a link itself, where a save through QSaveFile would write its target.
    if (written && ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0)
        return {};
    // The write succeeded, so the failure came from rename(). Its errno replaces the one saved
    // above, and is taken before unlink() can change it.
    if (written)
        err = errno;
    ::unlink(temporary.constData());
    return std::unexpected(errorFromErrno(err));
}

std::expected<void, FileOperationError> reserveNewFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL joins the check and the creation in one step and follows no link, so even a dangling
    // link counts as taken.
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::unexpected(errorFromErrno(errno));
    ::close(fd);
    return {};
}

// "<stem>.<ext>", "<stem> 2.<ext>"…: the first name `take` does not find taken.
static std::expected<QString, FileOperationError>
firstFreeName(const QString& folder, const QString& stem, const QString& ext,
              const std::function<std::expected<void, FileOperationError>(const QString&)>& take) {
    const QString suffix = ext.isEmpty() ? QString() : QStringLiteral(".") + ext;
    // Tries 9999 names: for stem "Shot" and ext "png" the last is "Shot 9999.png". When all are
    // taken the answer is AlreadyExists.
    for (int n = 1; n < 10000; ++n) {
        const QString name =
            n == 1 ? stem + suffix : stem + QStringLiteral(" ") + QString::number(n) + suffix;
        const QString path = QDir(folder).filePath(name);
        // `take` has to claim the name, not just look at it, or another process could take it in
        // between. It must report a taken name as AlreadyExists, since any other code ends the
        // search.
        auto taken = take(path);
        if (taken)
            return path;
        if (taken.error().code != FileOperationError::Code::AlreadyExists)
            return std::unexpected(taken.error());
    }
    return std::unexpected(FileOperationError{FileOperationError::Code::AlreadyExists,
                                              QStringLiteral("no free name for %1").arg(stem)});
}

std::expected<QString, FileOperationError> reserveUniqueFile(const QString& folder, const QString& stem,
                                                             const QString& ext) {
    // An empty file stays on disk under the returned name, and that file is what holds the
    // reservation.
    return firstFreeName(folder, stem, ext, reserveNewFile);
}

std::expected<QString, FileOperationError> moveToUniqueFile(const QString& from, const QString& folder,
                                                            const QString& stem, const QString& ext) {
    return firstFreeName(folder, stem, ext,
                         [&from](const QString& to) { return moveWithoutReplacing(from, to); });
}

static std::expected<void, FileOperationError> copyFileExclusive(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return std::unexpected(errorFromErrno(errno ? errno : EACCES));
    const QByteArray native = QFile::encodeName(to);
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC,
                          static_cast<mode_t>(QFileInfo(from).permissions() & 0777) | 0600);
    if (fd < 0)
        return std::unexpected(errorFromErrno(errno));
    QFile target;
    // Once this succeeds `target` owns the descriptor and closes it; on failure it is still ours
    // to close.
    if (!target.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::unexpected(FileOperationError{FileOperationError::Code::Other, target.errorString()});
    }
    while (!source.atEnd()) {
        // At most 1 MiB (1 << 20 bytes) is held at a time, whatever the file's size. A read error
        // leaves the loop, and the check after it removes the partial copy.
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            break;
        if (target.write(chunk) != chunk.size()) {
            FileOperationError e{FileOperationError::Code::Other, target.errorString()};
            target.close();
            // O_EXCL made `to` in this call, so what goes is our own partial copy, not a file that
            // was there before.
            QFile::remove(to);
            return std::unexpected(e);
        }
    }
    if (source.error() != QFileDevice::NoError || !target.flush()) {
        target.close();
        QFile::remove(to);
        return std::unexpected(FileOperationError{FileOperationError::Code::Other, source.errorString()});
    }
    target.close();
    return {};
}

// Handles a link, a file or a folder, each created by a call that fails on a taken name:
// symlink(), open() with O_EXCL, or mkdir(). Folders recurse, so the same holds for each entry
// inside.
std::expected<void, FileOperationError> copyWithoutReplacing(const QString& from, const QString& to) {
    const QFileInfo info(from);
    // exists() follows links and is false for a dangling one; the second test lets such a link be
    // copied too.
    if (!info.exists() && !info.isSymLink())
        return std::unexpected(errorFromErrno(ENOENT));
    if (info.isSymLink()) {
        // Links are copied as links, never followed.
        char target[4096];
        // readlink() adds no terminator, so one byte is held back: at most 4095 bytes are read and
        // the zero lands at index 4095 at the latest.
        const ssize_t n = ::readlink(QFile::encodeName(from).constData(), target, sizeof target - 1);
        if (n < 0)
            return std::unexpected(errorFromErrno(errno));
        target[n] = '\0';
        if (::symlink(target, QFile::encodeName(to).constData()) != 0)
            return std::unexpected(errorFromErrno(errno));
        return {};
    }
    if (!info.isDir())
        return copyFileExclusive(from, to);
    // mkdir() fails when the folder is already there, so two trees are never merged.
    if (::mkdir(QFile::encodeName(to).constData(), 0755) != 0)
        return std::unexpected(errorFromErrno(errno));
    const QDir dir(from);
    // Hidden entries and dangling links are listed only when QDir::Hidden and QDir::System ask for
    // them. Without these flags the copy would miss them silently, and a move would then delete
    // them with the source.
    const auto entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        auto copied = copyWithoutReplacing(dir.filePath(name), QDir(to).filePath(name));
        if (!copied) {
            // The folder was created above by this call, so the whole partial tree can go.
            QDir(to).removeRecursively();
            return copied;
        }
    }
    return {};
}

std::expected<void, FileOperationError> replaceWith(const QString& from, const QString& to) {
    // Across file systems rename() fails with EXDEV, reported as Other. Copying instead would no
    // longer be one step.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return std::unexpected(errorFromErrno(errno));
}

std::expected<void, FileOperationError> exchange(const QString& a, const QString& b) {
    // A missing path gives NotFound. There is no fallback where the file system can't exchange,
    // since two separate renames would leave a moment with one name empty.
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE) == 0)
        return {};
    return std::unexpected(errorFromErrno(errno));
}

std::expected<void, FileOperationError> moveWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return {};
    const int err = errno;
    // Only these three errors lead to the other ways of moving. EEXIST returns here as
    // AlreadyExists, which the searches for a free name depend on.
    if (err != EXDEV && err != EINVAL && err != ENOSYS)
        return std::unexpected(errorFromErrno(err));
    if (err != EXDEV) {
        // The file system cannot rename without replacing: link() never replaces either.
        struct stat st {};
        // Folders can't be hard-linked, so they go on to the copy, as does a file whose link()
        // fails for a reason other than a taken name.
        if (::lstat(src.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            if (::link(src.constData(), dst.constData()) == 0) {
                ::unlink(src.constData());
                return {};
            }
            if (errno == EEXIST)
                return std::unexpected(errorFromErrno(EEXIST));
        }
    }
    auto copied = copyWithoutReplacing(from, to);
    if (!copied)
        return copied;
    const QFileInfo info(from);
    // isDir() follows links, so a link to a folder must be told apart and removed as a link;
    // removeRecursively() would delete the contents of the folder it points to.
    const bool removed =
        info.isDir() && !info.isSymLink() ? QDir(from).removeRecursively() : QFile::remove(from);
    // The complete copy stays at `to`, so after this error the item may exist in both places, and
    // a source folder may be partly removed.
    if (!removed)
        return std::unexpected(FileOperationError{FileOperationError::Code::Other,
                                                  QStringLiteral("copied but could not remove the source")});
    return {};
}

} // namespace FileOperations
