#pragma once

#include "FileOperations.h"

#include <QByteArray>
#include <QString>
#include <expected>

// Why a file the user controls was not read.
struct UserFileError {
    enum class Code { notFound, notRegularFile, tooLarge, unreadable };
    Code code = Code::unreadable;
    QString message; // for logs: the system's text, or what the file is instead

    bool operator==(const UserFileError&) const = default;
};

// The one way to read files a user controls (settings, configuration, indexes): they may be
// anything a path can name, so nothing here waits on them or reads them without end.
namespace UserFiles {

// A regular file, or a link to one, opened without blocking (a FIFO or a device is refused, never
// waited on), of at most `maxBytes` (a file that grows while it is read is refused too). A missing
// file or a dangling link is `notFound`.
std::expected<QByteArray, UserFileError> read(const QString& path, qint64 maxBytes);

// Moves an unreadable file aside as "<path>.<tag>-<UTC time>", never replacing anything, and
// answers the kept copy's path: the caller starts afresh and nothing the user had is lost.
std::expected<QString, FileOperationError> setAside(const QString& path, const QString& tag);

// Of what setAside and keepCopy kept of `path` under `tag`, removes all but the `keep` newest (by
// the time in their names): a file damaged at every start would otherwise fill its folder. A kept
// folder goes with what it holds, a link without what it points to.
void pruneSetAside(const QString& path, const QString& tag, int keep);

// For an unreadable file that must stay where it is: writes its `bytes` beside it as
// "<path>.<tag>-<UTC time>", unless a kept copy with the same bytes is there already, so that
// reading it again and again keeps one copy. Answers the copy's path and whether it is new.
struct KeptCopy {
    QString path;
    bool isNew = false;
};
std::expected<KeptCopy, FileOperationError> keepCopy(const QString& path, const QString& tag,
                                                     const QByteArray& bytes);

} // namespace UserFiles
