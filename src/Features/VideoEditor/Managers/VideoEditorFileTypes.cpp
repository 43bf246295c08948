#include "VideoEditorFileTypes.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

bool isEditableType(const QMimeType& type) {
    return type.isValid() &&
           (type.name().startsWith(QLatin1String("video/")) || type.inherits(QStringLiteral("image/gif")));
}

// Content that tells nothing about what the file is meant to be.
bool saysNothing(const QMimeType& type) {
    return !type.isValid() || type.isDefault() || type.name() == QLatin1String("application/x-zerosize") ||
           type.name() == QLatin1String("text/plain");
}

} // namespace

namespace VideoEditorFileTypes {

bool isVideoFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    const QMimeDatabase db;
    const QMimeType content = db.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    if (isEditableType(content))
        return true;
    if (!saysNothing(content))
        return false;
    if (isEditableType(db.mimeTypeForFile(info, QMimeDatabase::MatchExtension)))
        return true;
    return info.suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

QString fileDialogFilter() {
    return QStringLiteral(
        "Movies and GIFs (*.mov *.mp4 *.m4v *.mkv *.webm *.avi *.gif *.MOV *.MP4 *.M4V *.MKV "
        "*.WEBM *.AVI *.GIF)");
}

} // namespace VideoEditorFileTypes
