#include "VideoEditorFileTypes.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

bool isMovieType(const QMimeType& type) {
    return type.name().startsWith(QLatin1String("video/")) || type.inherits(QStringLiteral("image/gif"));
}

// A movie, or a container whose movie form is a subclass of it: the content of a Matroska file
// reads as "application/x-matroska", of which "video/x-matroska" is the movie.
bool isEditableType(const QMimeType& type) {
    if (!type.isValid())
        return false;
    if (isMovieType(type))
        return true;
    if (!type.name().startsWith(QLatin1String("application/")))
        return false;
    const QMimeType movie =
        QMimeDatabase().mimeTypeForName(QStringLiteral("video/") + type.name().mid(qsizetype(12)));
    return movie.isValid() && movie.inherits(type.name());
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
