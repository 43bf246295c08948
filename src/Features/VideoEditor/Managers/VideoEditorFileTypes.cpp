#include "VideoEditorFileTypes.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

namespace {

// Content that tells nothing about what the file is meant to be.
bool saysNothing(const QMimeType& type) {
    return !type.isValid() || type.isDefault() || type.name() == QLatin1String("application/x-zerosize") ||
           type.name() == QLatin1String("text/plain");
}

} // namespace

namespace VideoEditorFileTypes {

bool isMovieType(const QMimeType& type) {
    if (saysNothing(type))
        return false;
    if (type.name().startsWith(QLatin1String("video/")) || type.inherits(QStringLiteral("image/gif")))
        return true;
    // A container that a movie type refines is a movie: sniffing a .mkv finds "application/x-matroska",
    // of which "video/x-matroska" is a subclass. Containers only: Motion JPEG refines "image/jpeg",
    // which stays a picture. The set is made once.
    static const QSet<QString> containers = [] {
        QSet<QString> names;
        for (const QMimeType& candidate : QMimeDatabase().allMimeTypes())
            if (candidate.name().startsWith(QLatin1String("video/")))
                for (const QString& ancestor : candidate.allAncestors())
                    if (ancestor.startsWith(QLatin1String("application/")))
                        names.insert(ancestor);
        return names;
    }();
    return containers.contains(type.name());
}

bool isVideoFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return false;
    const QMimeDatabase db;
    const QMimeType content = db.mimeTypeForFile(info, QMimeDatabase::MatchContent);
    if (isMovieType(content))
        return true;
    if (!saysNothing(content))
        return false;
    if (isMovieType(db.mimeTypeForFile(info, QMimeDatabase::MatchExtension)))
        return true;
    return info.suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

QString fileDialogFilter() {
    return QStringLiteral(
        "Movies and GIFs (*.mov *.mp4 *.m4v *.mkv *.webm *.avi *.gif *.MOV *.MP4 *.M4V *.MKV "
        "*.WEBM *.AVI *.GIF)");
}

} // namespace VideoEditorFileTypes
