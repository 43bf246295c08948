/*
 * Maps an upload record to and from its database row and answers questions derived from its
 * fields: expiry, image type and thumbnail location. `databaseValues` and `fromRow` are the two
 * directions of one mapping and have to change together when a column changes.
 */
#include "CloudUploadRecord.h"

#include "Platform/Foundation/AppPaths.h"

#include <QDir>
#include <QFileInfo>

// An expiry choice without a duration does not expire. The comparison is strict: with a lifetime
// of 3600 seconds the record is still valid at 3600 and expired at 3601.
bool CloudUploadRecord::isExpired(const QDateTime& now) const {
    const auto seconds = CloudExpire::seconds(expireTime);
    if (!seconds)
        return false;
    return uploadedAt.secsTo(now) > *seconds;
}

// A known content type decides alone: "application/pdf" is not an image even if the file is called
// a.png. The suffix is consulted just when the type is absent, and in lower case, so "A.JPG"
// counts.
bool CloudUploadRecord::isImageType() const {
    if (contentType)
        return contentType->startsWith(QLatin1String("image/"));
    static const QStringList extensions{QStringLiteral("png"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                        QStringLiteral("webp"), QStringLiteral("gif"), QStringLiteral("tiff"),
                                        QStringLiteral("tif"),  QStringLiteral("bmp")};
    return extensions.contains(QFileInfo(fileName).suffix().toLower());
}

QString CloudUploadRecord::thumbnailsDirectory() {
    return QDir(AppPaths::applicationSupport()).filePath(QStringLiteral("thumbnails"));
}

// The upper-case id matters on case-sensitive file systems. `CloudUploadThumbnails::path` builds
// the same name, and the two must agree for a saved thumbnail to be found.
QString CloudUploadRecord::thumbnailPath(const QUuid& id) {
    return QDir(thumbnailsDirectory())
        .filePath(id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg"));
}

std::optional<QUrl> CloudUploadRecord::thumbnailURL() const {
    const QString path = thumbnailPath(id);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

// The values are bound by position, so their order must match the column list of the INSERT in
// `CloudUploadHistoryStore::add`.
DatabaseArguments CloudUploadRecord::databaseValues() const {
    using namespace DatabaseValues;
    return {from(id),
            from(fileName),
            from(publicURL.toString(QUrl::FullyEncoded)),
            from(key),
            from(fileSize),
            from(uploadedAt),
            from(toRaw(providerType)),
            from(toRaw(expireTime)),
            from(contentType)};
}

std::expected<CloudUploadRecord, DatabaseError> CloudUploadRecord::fromRow(const DatabaseRow& row) {
    CloudUploadRecord r;
    auto id = row.uuid(QStringLiteral("id"));
    auto fileName = row.text(QStringLiteral("fileName"));
    auto publicURL = row.text(QStringLiteral("publicURL"));
    auto key = row.text(QStringLiteral("key"));
    auto fileSize = row.int64(QStringLiteral("fileSize"));
    auto uploadedAt = row.date(QStringLiteral("uploadedAt"));
    auto provider = row.text(QStringLiteral("providerType"));
    auto expire = row.text(QStringLiteral("expireTime"));
    auto contentType = row.optionalText(QStringLiteral("contentType"));
    // Each column contributes a pointer to its error, or null if it was read; the first error in
    // this order is returned.
    for (const auto* failure :
         {id ? nullptr : &id.error(), fileName ? nullptr : &fileName.error(),
          publicURL ? nullptr : &publicURL.error(), key ? nullptr : &key.error(),
          fileSize ? nullptr : &fileSize.error(), uploadedAt ? nullptr : &uploadedAt.error(),
          provider ? nullptr : &provider.error(), expire ? nullptr : &expire.error(),
          contentType ? nullptr : &contentType.error()})
        if (failure)
            return std::unexpected(*failure);
    const auto providerType = fromRaw<CloudProviderType>(*provider);
    const auto expireTime = fromRaw<CloudExpireTime>(*expire);
    // Unknown text for the provider or expiry is a decoding error, not replaced by the defaults of
    // the struct.
    if (!providerType || !expireTime)
        return std::unexpected(
            DatabaseError::decoding(QStringLiteral("cloudUploadRecord holds an unknown raw value")));
    r.id = *id;
    r.fileName = *fileName;
    r.publicURL = QUrl(*publicURL);
    r.key = *key;
    r.fileSize = *fileSize;
    r.uploadedAt = *uploadedAt;
    r.providerType = *providerType;
    r.expireTime = *expireTime;
    r.contentType = *contentType;
    return r;
}
