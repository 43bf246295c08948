/*
 * Turns an upload record into the strings its card shows. The functions keep no state: name,
 * extension and symbol are derived from the record's file name and content type, while age and
 * size go through the shared formatters.
 */
#include "CloudUploadRecordDisplay.h"

#include "Services/History/HistoryFormatterCache.h"
#include "Shared/Extensions/ByteCountFormatter.h"
#include "Shared/Extensions/FileURL.h"

#include <QLocale>

QString CloudUploadRecordDisplay::title(const CloudUploadRecord& record) {
    const QString stripped = FileURL::deletingPathExtension(record.fileName);
    return stripped.isEmpty() ? record.fileName : stripped;
}

QString CloudUploadRecordDisplay::extension(const CloudUploadRecord& record) {
    return FileURL::pathExtension(record.fileName).toUpper();
}

QString CloudUploadRecordDisplay::typeSymbol(const CloudUploadRecord& record) {
    const QString ext = FileURL::pathExtension(record.fileName).toLower();
    // The order of the tests matters: a GIF gets its own symbol before the video and image tests
    // can claim it.
    if (ext == QLatin1String("gif"))
        return QStringLiteral("photo.stack");
    if (record.contentType && record.contentType->startsWith(QLatin1String("video/")))
        return QStringLiteral("film");
    // Catches videos whose content type is absent or does not say so: "clip.MOV" sent as
    // "application/octet-stream" still gets "film", since the extension was lower-cased above.
    static const QStringList movies{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                    QStringLiteral("webm")};
    if (movies.contains(ext))
        return QStringLiteral("film");
    if (!record.isImageType())
        return QStringLiteral("doc.fill");
    return QStringLiteral("photo");
}

QString CloudUploadRecordDisplay::relativeUploadTime(const CloudUploadRecord& record, const QDateTime& now,
                                                     const QString& languageTag) {
    return HistoryFormatterCache::relative(record.uploadedAt, now, HistoryFormatterCache::Style::shortStyle,
                                           languageTag);
}

QString CloudUploadRecordDisplay::formattedFileSize(const CloudUploadRecord& record) {
    return ByteCountFormatter::string(record.fileSize);
}
