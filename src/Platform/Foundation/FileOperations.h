#pragma once

#include <QByteArray>
#include <QString>
#include <expected>
#include <functional>

// The one place that writes documents, reserves new file names and moves files, so that no
// write is ever half done and no existing file is replaced by accident.
struct FileOperationError {
    enum class Code { AlreadyExists, NotFound, PermissionDenied, IsDirectory, Other };
    Code code = Code::Other;
    QString message; // system error text, for logs

    bool operator==(const FileOperationError&) const = default;
};

namespace FileOperations {

// Writes through a temporary file in the same folder and renames it into place.
std::expected<void, FileOperationError> writeAtomically(const QString& path, const QByteArray& data);
// The same, asking `stillWanted` once the new bytes are complete and just before the rename: when
// it answers false nothing is replaced and the answer is false. Closes the gap between a caller's
// check of the old file and the write.
std::expected<bool, FileOperationError> writeAtomically(const QString& path, const QByteArray& data,
                                                        const std::function<bool()>& stillWanted);

// Puts `data` in place of whatever `path` names, in one step, as a file of this user alone (0600):
// a symbolic link there is replaced, never written through, so nothing outside gets the bytes.
std::expected<void, FileOperationError> writePrivately(const QString& path, const QByteArray& data);

// Writes `data` as a new file under the first free name of `candidate(1)`, `candidate(2)`…, all in
// one folder, and returns the path taken. The file shows under its name whole or not at all, even
// when the process dies midway, and never replaces anything: the bytes go to an unnamed file
// (O_TMPFILE) linked into place, or where the file system has none, to a hidden temporary file
// moved into place without replacing. `beforeNaming`, when given, is told each free name just
// before the complete file takes it: what must be recorded before the file shows is recorded there.
std::expected<QString, FileOperationError>
writeNewFile(const std::function<QString(qint64)>& candidate, const QByteArray& data,
             const std::function<void(const QString&)>& beforeNaming = {});

// Creates `path` as a new empty file (O_CREAT|O_EXCL): fails with AlreadyExists when anything is there.
std::expected<void, FileOperationError> reserveNewFile(const QString& path);

// Reserves "<stem>.<ext>" in `folder`, or "<stem> 2.<ext>", "<stem> 3.<ext>"… when taken.
// Returns the reserved path. `ext` may be empty.
std::expected<QString, FileOperationError> reserveUniqueFile(const QString& folder, const QString& stem,
                                                             const QString& ext);
// Moves a finished file to the first free name of the same series in `folder`, never replacing
// anything, and returns the path taken: for a file written under a temporary name beside its
// destination, so that a kill midway leaves nothing under the final name.
std::expected<QString, FileOperationError> moveToUniqueFile(const QString& from, const QString& folder,
                                                            const QString& stem, const QString& ext);

// Moves a file or folder to a path where nothing is yet; never replaces what is there.
// Across file systems it copies (exclusively) and removes the source after the copy succeeded.
std::expected<void, FileOperationError> moveWithoutReplacing(const QString& from, const QString& to);

// Renames a finished file over `to` in one step, for a save the user confirmed over an existing
// file: `to` shows either the old or the new file, never neither. Both must be on one file
// system (write the new file beside its destination).
std::expected<void, FileOperationError> replaceWith(const QString& from, const QString& to);

// Swaps two existing paths (files or folders) in one step (renameat2 RENAME_EXCHANGE), so that a
// folder replaced this way always shows either its old or its new content. Same file system only.
std::expected<void, FileOperationError> exchange(const QString& a, const QString& b);

// The bytes of a regular file, at most `maxBytes`: never follows a link at the last component and
// never waits on a FIFO or device (opened without blocking, checked on the open descriptor), so a
// planted special file is an error, not a hang.
std::expected<QByteArray, FileOperationError> readRegularFile(const QString& path, qint64 maxBytes = qint64(1)
                                                                                                     << 31);

// Copies a file or a folder tree to a path where nothing is yet.
std::expected<void, FileOperationError> copyWithoutReplacing(const QString& from, const QString& to);

FileOperationError errorFromErrno(int err);

} // namespace FileOperations
