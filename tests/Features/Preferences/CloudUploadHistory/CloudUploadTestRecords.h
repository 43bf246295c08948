/*
 * Builds upload records whose age counts back from a fixed instant, so ages and expiries come out
 * the same in each run.
 */
#pragma once

#include "Services/Cloud/CloudUploadRecord.h"

// Upload records against one fixed clock.
namespace CloudUploadTestRecords {

inline const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
inline QDateTime fixedClock() {
    return now;
}

// The id is new at each call, so two records of one name stay distinct. The age is subtracted from
// the clock: 86401 with day1 has expired one second ago.
inline CloudUploadRecord upload(const QString& name, qint64 ageSeconds = 60,
                                CloudExpireTime expire = CloudExpireTime::day1, qint64 size = 123'456,
                                const QString& link = {},
                                CloudProviderType provider = CloudProviderType::awsS3) {
    CloudUploadRecord r;
    r.id = QUuid::createUuid();
    r.fileName = name;
    r.publicURL = QUrl(link.isEmpty() ? QStringLiteral("https://bucket.example/u/") + name : link);
    r.key = name;
    r.fileSize = size;
    r.uploadedAt = now.addSecs(-ageSeconds);
    r.expireTime = expire;
    r.providerType = provider;
    return r;
}

} // namespace CloudUploadTestRecords
