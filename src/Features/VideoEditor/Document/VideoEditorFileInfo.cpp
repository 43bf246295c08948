/*
 * Formats a movie's facts for display and renames its file. The text functions give a dash and the
 * date functions nothing when a fact cannot be had, so callers need no error handling for them.
 * `renameFile` checks the name, builds the new path in the same folder with the old extension,
 * moves the file without replacing another, and then lets the caller's function move the metadata
 * tied to the old URL.
 */
#include "Features/VideoEditor/Document/VideoEditorFileInfo.h"

#include "Services/Diagnostics/DiagnosticLogger.h"
#include "Shared/Extensions/ByteCountFormatter.h"

#include <QFileInfo>
#include <cmath>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>

namespace VideoEditorFileInfo {

namespace {

const QString noValue = QStringLiteral("\u2014");

// NaN fails the comparisons with 0, and infinity is ruled out separately, as neither may reach the
// casts to `qint64`.
bool hasSides(QSizeF size) {
    return size.width() > 0 && size.height() > 0 && std::isfinite(size.width()) &&
           std::isfinite(size.height());
}

// Follows a symbolic link to its target. A successful call does not mean that the wanted fact is
// there: callers must look for its bit in `stx_mask`, since a file system may not supply it.
std::optional<struct statx> statOf(const QString& path, unsigned mask) {
    struct statx facts {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, mask, &facts) != 0)
        return std::nullopt;
    return facts;
}

// Whole milliseconds, the rest cut off: 1 s and 500000000 ns give 1500. The nanoseconds count
// forward before 1970 too, so -1 s with the same part gives -500.
QDateTime fromTimestamp(const struct statx_timestamp& t) {
    return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

RenameError invalidName(const QString& description) {
    return {RenameError::Code::invalidName, description, std::nullopt};
}

} // namespace

QString resolutionString(QSizeF size) {
    if (!hasSides(size))
        return noValue;
    return QStringLiteral("%1 \u00D7 %2").arg(qint64(size.width())).arg(qint64(size.height()));
}

QString aspectRatioString(QSizeF size) {
    // The upper limit keeps both sides well within `qint64`, beyond which the casts below would be
    // undefined.
    if (!hasSides(size) || size.width() > 1e15 || size.height() > 1e15)
        return noValue;
    const qint64 w = qint64(size.width()), h = qint64(size.height());
    // A side under one pixel has no ratio (and two would divide by a gcd of 0).
    if (w < 1 || h < 1)
        return noValue;
    // For 1920 by 1080 the divisor is 120, which gives 16:9.
    const qint64 g = std::gcd(w, h);
    return QString::number(w / g) + QLatin1Char(':') + QString::number(h / g);
}

QString fileSizeString(const QString& path) {
    const auto facts = statOf(path, STATX_SIZE);
    if (!facts || !(facts->stx_mask & STATX_SIZE) || S_ISDIR(facts->stx_mode))
        return noValue;
    return ByteCountFormatter::string(qint64(facts->stx_size));
}

// None where the file system keeps no creation time; the modification time is not put in its
// place.
std::optional<QDateTime> fileCreationDate(const QString& path) {
    const auto facts = statOf(path, STATX_BTIME);
    if (!facts || !(facts->stx_mask & STATX_BTIME))
        return std::nullopt;
    return fromTimestamp(facts->stx_btime);
}

std::optional<QDateTime> fileModificationDate(const QString& path) {
    const auto facts = statOf(path, STATX_MTIME);
    if (!facts || !(facts->stx_mask & STATX_MTIME))
        return std::nullopt;
    return fromTimestamp(facts->stx_mtime);
}

// Returns the URLs the document should hold from now on. On an error the file keeps its name and
// the metadata function has not been called.
std::expected<RenamedFile, RenameError> renameFile(const QUrl& sourceURL, const QUrl& originalURL,
                                                   const QString& newName,
                                                   const MoveMetadataAssociation& moveAssociation) {
    const QFileInfo old(sourceURL.toLocalFile());
    logInfo(DiagnosticLogCategory::editor, QStringLiteral("Renaming file"),
            LogContext{{QStringLiteral("from"), old.fileName()}, {QStringLiteral("to"), newName}});
    const QString name = newName.trimmed();
    if (name.isEmpty())
        return std::unexpected(invalidName(QStringLiteral("Filename cannot be empty")));
    // The name is one path component: nothing that leaves the folder or names it.
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return std::unexpected(
            invalidName(QStringLiteral("Filename cannot contain \"/\" or be \".\" or \"..\"")));

    // The part after the last dot is kept and added to the new name: "movie.final.mp4" renamed to
    // "take" becomes "take.mp4".
    const QString extension = old.suffix();
    const QString newPath = old.absolutePath() + QLatin1Char('/') + name +
                            (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    const QUrl newURL = QUrl::fromLocalFile(newPath);
    // An unchanged name succeeds at once; going on, the check below would find the file itself and
    // report the name as taken.
    if (newURL == sourceURL)
        return RenamedFile{sourceURL, originalURL};
    const RenameError taken{RenameError::Code::nameTaken,
                            QStringLiteral("A file with this name already exists"), std::nullopt};
    // `exists` follows links and is false for a broken one, so a link is looked for separately:
    // its name is taken as well.
    if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink())
        return std::unexpected(taken);
    if (const auto moved = FileOperations::moveWithoutReplacing(old.filePath(), newPath); !moved) {
        // A file that appeared after the check is still never replaced.
        if (moved.error().code == FileOperationError::Code::AlreadyExists)
            return std::unexpected(taken);
        return std::unexpected(
            RenameError{RenameError::Code::systemError, moved.error().message, moved.error()});
    }
    // The file has already moved by now, so a failure here is logged and the rename still counts
    // as done.
    if (const auto association = moveAssociation(sourceURL, newURL); !association)
        logErrorMessage(DiagnosticLogCategory::editor,
                        QStringLiteral("Metadata association move failed during rename"),
                        LogContext{{QStringLiteral("error"), association.error()}});
    // The original URL follows the rename when it named this same file; an original that lies
    // elsewhere was not moved and keeps its URL.
    return RenamedFile{newURL, originalURL == sourceURL ? newURL : originalURL};
}

} // namespace VideoEditorFileInfo
