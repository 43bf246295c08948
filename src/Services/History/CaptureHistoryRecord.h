#pragma once

#include "CaptureHistoryType.h"
#include "Platform/Database/DatabaseRow.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUrl>
#include <QUuid>
#include <expected>
#include <optional>

// One saved capture in the history: one row of the table captureHistoryRecord.
struct CaptureHistoryRecord {
    QUuid id;
    QString filePath;
    QString fileName;
    CaptureHistoryType captureType = CaptureHistoryType::screenshot;
    qint64 fileSize = 0;
    QDateTime capturedAt;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<double> duration; // seconds
    std::optional<QString> thumbnailPath;
    bool isDeleted = false;

    bool operator==(const CaptureHistoryRecord&) const = default;

    static inline const QString databaseTableName = QStringLiteral("captureHistoryRecord");
    // The columns in declaration order; also the coding keys.
    static const QStringList& columnNames();

    QUrl fileURL() const { return QUrl::fromLocalFile(filePath); }
    bool fileExists() const;
    // The stored thumbnail, only while a file exists there.
    std::optional<QUrl> thumbnailURL() const;
    // "01:05s" below an hour, "1:02:05s" from an hour on; none for a negative or non-finite duration.
    std::optional<QString> formattedDuration() const;
    // The canonical upper-case text of the identifier.
    QString idString() const;

    // The eleven column values, in column order.
    DatabaseArguments databaseValues() const;
    // Every column is read by name; a value of the wrong kind or an unknown capture type fails.
    static std::expected<CaptureHistoryRecord, DatabaseError> fromRow(const DatabaseRow& row);

    QJsonObject toJson() const;
    static std::optional<CaptureHistoryRecord> fromJson(const QJsonObject& object);
};
