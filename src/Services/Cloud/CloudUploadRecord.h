/*
 * Describes one finished upload as a plain value that can be compared, stored as a row and read
 * back. The conversions report bad rows as errors, and the thumbnail is found through the id, not
 * stored in the record.
 */
#pragma once

#include "CloudExpireTime.h"
#include "CloudProviderType.h"
#include "Platform/Database/DatabaseRow.h"

#include <QDateTime>
#include <QUrl>
#include <QUuid>

// One successful upload: one row of the table cloudUploadRecord.
struct CloudUploadRecord {
    QUuid id;
    QString fileName;
    QUrl publicURL;
    QString key;
    qint64 fileSize = 0;
    QDateTime uploadedAt;
    CloudProviderType providerType = CloudProviderType::zelkCloud;
    CloudExpireTime expireTime = CloudExpireTime::day7;
    // Absent when the type is not known; `isImageType` then judges by the suffix of `fileName`.
    std::optional<QString> contentType;

    // Compares all fields, so two records with the same id but different contents are unequal.
    bool operator==(const CloudUploadRecord&) const = default;

    static inline const QString databaseTableName = QStringLiteral("cloudUploadRecord");

    bool isExpired(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    bool isImageType() const;
    // The thumbnail file, only while one exists.
    std::optional<QUrl> thumbnailURL() const;
    // <application support>/thumbnails
    static QString thumbnailsDirectory();
    static QString thumbnailPath(const QUuid& id);

    DatabaseArguments databaseValues() const;
    static std::expected<CloudUploadRecord, DatabaseError> fromRow(const DatabaseRow& row);
};
