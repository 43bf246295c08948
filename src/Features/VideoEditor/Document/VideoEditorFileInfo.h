#pragma once

#include "Platform/Foundation/FileOperations.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <optional>

// Facts about the edited file for the information sidebar, and its rename in place. Each read
// asks the file system afresh; nothing is cached.
namespace VideoEditorFileInfo {

QString resolutionString(QSizeF naturalSize);  // "1920 × 1080", or "—"
QString aspectRatioString(QSizeF naturalSize); // "16:9" of the sides cut to whole numbers, or "—"
QString fileSizeString(const QString& path);   // "12.3 MB", or "—" when it cannot be read
std::optional<QDateTime> fileCreationDate(const QString& path); // none where the file system keeps none
std::optional<QDateTime> fileModificationDate(const QString& path);

// An error of the "VideoEditor" domain (codes 1 and 2), or the file system's own.
struct RenameError {
    static inline const QString domain = QStringLiteral("VideoEditor");
    enum class Code { systemError = 0, invalidName = 1, nameTaken = 2 };
    Code code = Code::systemError;
    QString description;
    std::optional<FileOperationError> systemError;
};

struct RenamedFile {
    QUrl sourceURL;
    QUrl originalURL;
};

using MoveMetadataAssociation = std::function<std::expected<void, QString>(const QUrl& from, const QUrl& to)>;

// Renames the file in its folder to the trimmed name plus its current extension, never over
// another file, and moves the recording metadata's association along (a failure there is logged
// and the rename stands). The original follows only when it was the same file. Renaming to the
// current name changes nothing.
std::expected<RenamedFile, RenameError> renameFile(const QUrl& sourceURL, const QUrl& originalURL,
                                                   const QString& newName,
                                                   const MoveMetadataAssociation& moveAssociation);

} // namespace VideoEditorFileInfo
