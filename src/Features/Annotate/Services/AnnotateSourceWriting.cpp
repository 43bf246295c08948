/*
 * Decides from the file extension alone whether an edit can go back into its source; the choice of
 * outcome and the encoding both ask writableFormat and so agree.
 */
#include "Features/Annotate/Services/AnnotateSourceWriting.h"

#include "Services/FileAccess/ImageFileEncoding.h"

#include <QFileInfo>

namespace AnnotateSourceWriting {

std::optional<QString> writableFormat(const QUrl& file) {
    // A URL that is not a local file gives an empty path, hence no extension and no format.
    const QString extension = QFileInfo(file.toLocalFile()).suffix().toLower();
    if (extension == u"png" || extension == u"webp")
        return extension;
    // Both spellings share one encoder name.
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("jpeg");
    return std::nullopt;
}

Outcome outcome(Road road, const std::optional<QUrl>& source) {
    if (source && writableFormat(*source))
        return Outcome::writeInPlace;
    // Only Save asks for a place; the other roads deliver the edit elsewhere and keep the source.
    return road == Road::save ? Outcome::proposeNewFile : Outcome::leaveAlone;
}

std::optional<QByteArray> encodedForFile(const QImage& image, const QUrl& file) {
    const auto format = writableFormat(file);
    if (!format)
        return std::nullopt;
    return ImageFileEncoding::imageData(image, *format);
}

} // namespace AnnotateSourceWriting
